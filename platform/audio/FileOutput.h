#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/AudioFileWriter.h"
#include "platform/audio/AudioOutput.h"
#include "platform/Result.h"

namespace nimbrel::platform {

class NullOutput;

// Plays into a file in real time (the app's --audio-out): the null output's paced blocks, each
// encoded and written as it is rendered. The file is finished when the output goes. A write error
// is logged once and the rest is dropped.
class FileOutput final : public AudioOutput {
public:
    static Result<std::unique_ptr<FileOutput>> create(std::filesystem::path const& path, Render render);
    ~FileOutput() override;
    std::string description() const override;

private:
    FileOutput(std::unique_ptr<AudioFileWriter> writer, Render render);

    std::unique_ptr<AudioFileWriter> m_writer;
    bool m_failed { false };
    std::unique_ptr<NullOutput> m_pacer;
};

}
