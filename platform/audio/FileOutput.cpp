/*
 * Runs a NullOutput as the clock and hands each block it renders to an AudioFileWriter. After a
 * failed write, rendering goes on but later blocks are dropped and the file is not finished.
 */
#include "platform/audio/FileOutput.h"

#include "platform/audio/NullOutput.h"
#include "platform/log/Log.h"

namespace nimbrel::platform {

Result<std::unique_ptr<FileOutput>> FileOutput::create(std::filesystem::path const& path, Render render)
{
    NIMBREL_TRY(auto writer, AudioFileWriter::create(path));
    return std::unique_ptr<FileOutput>(new FileOutput(std::move(writer), std::move(render)));
}

FileOutput::FileOutput(std::unique_ptr<AudioFileWriter> writer, Render render)
    : m_writer(std::move(writer))
{
    // Only the pacer's thread writes until the pacer is gone.
    m_pacer = std::make_unique<NullOutput>(std::move(render), [this](float const* samples, std::size_t frames) {
        if (m_failed)
            return;
        if (auto status = m_writer->write(samples, frames); !status) {
            log(status.error());
            m_failed = true;
        }
    });
}

FileOutput::~FileOutput()
{
    // The pacer must go first: its callback uses m_writer and m_failed, which are read below
    // without a lock.
    m_pacer.reset();
    if (!m_failed) {
        if (auto status = m_writer->finish(); !status)
            log(status.error());
    }
}

std::string FileOutput::description() const
{
    return "file " + m_writer->path().string();
}

}
