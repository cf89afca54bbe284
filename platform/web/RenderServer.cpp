// <utility> must come before any Asio header: Boost 1.74's Asio does not compile under g++ 12
// in C++20 mode otherwise.
#include <utility>

#include "platform/web/RenderServer.h"

#include "platform/log/Log.h"
#include "platform/web/AcceptBackoff.h"
#include "platform/web/AccessPolicy.h"
#include "platform/runloop/RunLoop.h"
#include "platform/web/ByteRange.h"
#include "platform/web/ConnectionRoster.h"
#include "platform/web/FileValidators.h"
#include "platform/web/OutboundBudget.h"
#include "platform/web/PageChannel.h"
#include "platform/web/PageSocket.h"
#include "platform/web/RefusalLog.h"
#include "platform/web/StaticFiles.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <ifaddrs.h>
#include <map>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nimbrel::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
// A partial answer carries at most this much; the browser asks again for the rest.
constexpr std::uint64_t kMaxRangeBytes = 4 * 1024 * 1024;
// A longer header makes the parser fail, and onRead() answers that with a 400.
constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr auto kIdleTimeout = std::chrono::seconds(30);
// Connections let go at once when the process runs out of descriptors.
constexpr std::size_t kShedWhenOutOfDescriptors = 8;

// The process (or the system) has no descriptor left for the connection waiting; the listener
// stays readable, so asking again at once fails again at once.
bool isOutOfDescriptors(int errorNumber)
{
    // ENOBUFS and ENOMEM report kernel memory running short rather than a full descriptor table,
    // but get the same treatment.
    return errorNumber == EMFILE || errorNumber == ENFILE || errorNumber == ENOBUFS || errorNumber == ENOMEM;
}
bool isOutOfDescriptors(beast::error_code const& error)
{
    // The category is compared first because the number is an errno value only within the system
    // category; another category may use the same number for something else.
    return error.category() == asio::error::get_system_category() && isOutOfDescriptors(error.value());
}

// Returns -1 when even this open fails, so users of the reserve test for a negative value.
// O_CLOEXEC keeps a program started by this process from inheriting the descriptor.
int openReserveDescriptor()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

std::string_view pathOf(std::string_view target)
{
    // Without a '?', find() gives npos and substr() keeps the whole target; "/a.js?v=2" gives
    // "/a.js". The result is a view into the caller's characters.
    return target.substr(0, target.find('?'));
}

// Boost 1.74's Beast speaks boost::string_view.
std::string_view text(beast::string_view view)
{
    // Neither direction copies, so the result is valid only as long as the characters it was made
    // from.
    return { view.data(), view.size() };
}
beast::string_view text(std::string_view view)
{
    return { view.data(), view.size() };
}
}

// Declared ahead because State keeps weak pointers to sessions while HttpSession holds a shared
// pointer to State.
class HttpSession;

// What the listener, the connections and the public methods share. RenderServer and each
// HttpSession own it together, so it can outlive the server object until the last connection is
// gone. The session map holds weak pointers; strong ones would make sessions and State own each
// other in a circle.
struct RenderServer::State {
    // Members are initialised in the order they are declared: options must stay declared before
    // files and token, which read it. The channel's lambda captures the io_context and not State,
    // so the context must outlive the channel.
    State(asio::io_context& context, ui::UiHub& hub, platform::RunLoop& runLoop, ServerOptions serverOptions)
        : io(context)
        , loop(runLoop)
        , options(std::move(serverOptions))
        , files(options.assetRoot, options.resourceRoot)
        , channel(std::make_shared<PageChannel>(
              hub, runLoop, [&context](std::function<void()> work) { asio::post(context, std::move(work)); }))
        , refusals(runLoop)
        , acceptor(context)
        , token(options.listen.isLoopback ? std::string() : AccessPolicy::makeToken())
        , restTimer(context)
        , reserveDescriptor(openReserveDescriptor())
    {
    }
    ~State()
    {
        if (reserveDescriptor >= 0)
            ::close(reserveDescriptor);
    }
    // A copy would close the same reserve descriptor a second time.
    State(State const&) = delete;
    State& operator=(State const&) = delete;

    asio::io_context& io;
    platform::RunLoop& loop;
    ServerOptions options;
    StaticFiles files;
    std::shared_ptr<PageChannel> channel;
    std::shared_ptr<OutboundBudget> budget { std::make_shared<OutboundBudget>(totalOutboundLimit) };
    RefusalLog refusals;
    tcp::acceptor acceptor;
    // Made once and kept for the life of the State, so a later start() passes the same token to
    // its new policy.
    std::string token;
    std::optional<AccessPolicy> policy; // made once the port is known
    // The port really bound, read back from the acceptor; 0 until start() succeeds, and not
    // cleared by stop().
    std::uint16_t port { 0 };
    bool running { false };
    std::map<ConnectionRoster::Id, std::weak_ptr<HttpSession>> sessions; // to close them on stop()
    ConnectionRoster roster { idleConnectionsPerPeer };
    AcceptBackoff backoff;
    // On the steady clock, like the connections' own time-outs: the listener rests whatever the
    // run loop is doing. (Nothing here may need a new descriptor while there are none.)
    asio::steady_timer restTimer;
    // Held so that, with every other descriptor taken, one is still there to accept the
    // connection waiting longest and close it: its client learns at once instead of hanging.
    int reserveDescriptor { -1 };
    std::atomic<std::uint64_t> acceptAttempts { 0 };

    // `self` is the shared pointer to this same State: the handlers make their weak pointer from
    // it, and admit() gives each session a share.
    void accept(std::shared_ptr<State> const& self);
    void admit(std::shared_ptr<State> const& self, tcp::socket socket);
    void outOfDescriptors(std::shared_ptr<State> const& self);
    // Closes a few idle connections, those that never got past the access policy first; false
    // when there was none.
    bool shedIdle();
    bool turnAwayOne();
    void closeSession(ConnectionRoster::Id id);
    // Forgets a connection without closing its socket. One closed by closeSession() comes here
    // twice, first directly and then from its cancelled read or write, so an id already gone is a
    // normal case.
    void ended(ConnectionRoster::Id id)
    {
        sessions.erase(id);
        roster.remove(id);
    }
};

// One HTTP connection: reads requests one after another (keep-alive), answers each from the
// files or refuses it, and hands an allowed /ui upgrade over to a PageSocket.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, std::shared_ptr<RenderServer::State> state, ConnectionRoster::Id id)
        : m_stream(std::move(socket))
        , m_state(std::move(state))
        , m_id(id)
    {
    }

    // Waits for the next request; respond() comes back here after each kept-alive answer. The
    // handler's shared pointer is what keeps the session alive: once no read or write is pending,
    // nobody owns it and it is destroyed.
    void read()
    {
        // A Beast parser takes a single message, so each request gets a new one. m_buffer stays,
        // since it may already hold the start of the next request.
        m_parser.emplace();
        m_parser->header_limit(kHeaderLimit);
        // One deadline covers both the wait for a request and its arrival, so a header sent a byte
        // at a time still ends after 30 seconds. The connection counts as idle all that time and
        // may be shed with half a request received.
        m_stream.expires_after(kIdleTimeout);
        m_state->roster.setIdle(m_id, true);
        http::async_read(m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](beast::error_code error, std::size_t) { self->onRead(error); });
    }

    // Closing cancels the pending read or write; its handler then runs with an error, calls
    // finish() and lets the session go. Errors are ignored because the peer may have gone already,
    // and because a session closed during a write is closed again by the write's handler.
    void close()
    {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.close();
    }

private:
    using Request = http::request<http::empty_body>;

    void onRead(beast::error_code error)
    {
        // Cleared before the request is handled, because serveFile() may call shedIdle(), which
        // closes idle connections and must not pick the one being answered.
        m_state->roster.setIdle(m_id, false);
        // Nobody is left to answer: the peer closed between requests, the deadline passed, or
        // close() cancelled the read. The socket goes with the session when this handler drops the
        // last pointer to it.
        if (error == http::error::end_of_stream || error == beast::error::timeout
            || error == asio::error::operation_aborted) {
            finish();
            return;
        }
        if (error) {
            // Malformed, too large, or carrying a body (a GET or HEAD has none).
            sendText(http::status::bad_request, "Bad request.", 11, false);
            return;
        }
        handle(m_parser->release());
    }

    // Decides in a fixed order: access policy, upgrade, method, cookie redirect, file. With the
    // policy first, later answers such as 404 or 405 do not reach a request it refused.
    void handle(Request request)
    {
        auto const& state = *m_state;
        // These views point into `request`, so they are good only until it is moved away, which
        // the upgrade branch does as its last step.
        std::string_view const target = text(request.target());
        std::string_view const path = pathOf(target);
        bool const upgrade = beast::websocket::is_upgrade(request);

        auto const decision = state.policy->check({ target, text(request[http::field::host]),
            text(request[http::field::origin]), text(request[http::field::cookie]), upgrade });
        // The key given to RefusalLog is the status and reason only. With the path in it, each new
        // path would be a new reason, get a line of its own and enlarge the map.
        if (decision.kind == AccessPolicy::Decision::Kind::Refuse) {
            // The path only: a query may hold a (wrong) token, and tokens are never logged.
            refused(std::to_string(decision.status) + " " + decision.reason,
                "web: refused " + platform::escapedForLog(text(request.method_string())) + " "
                    + platform::escapedForLog(path) + " (" + std::to_string(decision.status) + ")");
            sendText(static_cast<http::status>(decision.status), decision.reason, request.version(), false);
            return;
        }
        m_state->roster.setTrusted(m_id);
        if (upgrade) {
            if (path != "/ui") {
                sendText(http::status::not_found, "Not found.", request.version(), false);
                return;
            }
            // Leaves the roster and the session map before the stream is moved out, so that
            // neither shedding nor stop() tries to close a stream this session no longer has.
            finish();
            startPageSocket(std::move(m_stream), std::move(request), state.channel, state.budget);
            return;
        }
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            http::response<http::string_body> response { http::status::method_not_allowed, request.version() };
            response.set(http::field::allow, "GET, HEAD");
            response.body() = "Only GET and HEAD.";
            respond(std::move(response), false);
            return;
        }
        // The answer sets the cookie and sends the browser to another address in one step;
        // no-store keeps it, cookie included, out of caches.
        if (decision.kind == AccessPolicy::Decision::Kind::RedirectWithCookie) {
            http::response<http::empty_body> response { http::status::see_other, request.version() };
            response.set(http::field::location, decision.location);
            response.set(http::field::set_cookie, state.policy->cookieValue());
            response.set(http::field::cache_control, "no-store");
            respond(std::move(response), request.keep_alive());
            return;
        }
        serveFile(request, path);
    }

    // Answers with the first that fits: a refusal, 304, 416, part of the file, then the whole
    // file. The 304 test stands before the range, so a browser whose copy is current gets no bytes
    // even when it asked for a part.
    void serveFile(Request const& request, std::string_view path)
    {
        FileLookup const file = m_state->files.resolve(path);
        switch (file.refusal) {
        case FileRefusal::None:
            break;
        case FileRefusal::BadRequest:
            sendText(http::status::bad_request, "Bad path.", request.version(), false);
            return;
        case FileRefusal::Forbidden:
            refused("outside", "web: refused a path outside the served folders: " + platform::escapedForLog(path));
            sendText(http::status::forbidden, "Forbidden.", request.version(), false);
            return;
        case FileRefusal::NotFound:
            sendText(http::status::not_found, "Not found.", request.version(), request.keep_alive());
            return;
        }

        bool const head = request.method() == http::verb::head;
        FileValidators const validators = validatorsFor(file.size, file.modified);
        if (browserCopyIsCurrent(
                text(request[http::field::if_none_match]), text(request[http::field::if_modified_since]), validators)) {
            http::response<http::empty_body> response { http::status::not_modified, request.version() };
            decorate(response, file, validators);
            // headOnly skips prepare_payload(), which would put a Content-Length of 0 on the 304.
            respond(std::move(response), request.keep_alive(), true);
            return;
        }
        RangeRequest range = parseRange(text(request[http::field::range]), file.size, kMaxRangeBytes);
        // A resumed download is only stitched onto the version it began with; an If-Range that
        // names no version of ours (or none at all) gets the whole file.
        if (auto const ifRange = request.find(http::field::if_range);
            ifRange != request.end() && !ifRangeHolds(text(ifRange->value()), validators))
            range = RangeRequest {};
        if (range.kind == RangeRequest::Kind::Unsatisfiable) {
            http::response<http::empty_body> response { http::status::range_not_satisfiable, request.version() };
            response.set(http::field::content_range, "bytes */" + std::to_string(file.size));
            decorate(response, file, validators);
            respond(std::move(response), request.keep_alive());
            return;
        }
        // Both positions are inclusive: first 0 and last 4194303 of a 10485760-byte file go out as
        // "bytes 0-4194303/10485760".
        if (range.kind == RangeRequest::Kind::Partial) {
            http::response<http::string_body> response { http::status::partial_content, request.version() };
            decorate(response, file, validators);
            response.set(http::field::content_range,
                "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/"
                    + std::to_string(file.size));
            // HEAD gets the length the part would have, without the file being opened.
            if (head) {
                response.content_length(range.length());
                respond(std::move(response), request.keep_alive(), true);
                return;
            }
            // The part is read into memory in one go on the io_context's thread, holding up the
            // other connections meanwhile; raising kMaxRangeBytes raises both costs.
            std::string bytes(range.length(), '\0');
            std::ifstream in(file.path, std::ios::binary);
            if (!in.is_open() && isOutOfDescriptors(errno) && m_state->shedIdle())
                in.open(file.path, std::ios::binary);
            if (!in.is_open() && isOutOfDescriptors(errno)) {
                sendBusy(request.version());
                return;
            }
            in.seekg(static_cast<std::streamoff>(range.first));
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Also reached when the open failed for another reason, or when the file has become
            // shorter than resolve() saw. Nothing has been sent yet, so the status can still say
            // so.
            if (!in) {
                sendText(http::status::internal_server_error, "Could not read the file.", request.version(), false);
                return;
            }
            response.body() = std::move(bytes);
            respond(std::move(response), request.keep_alive());
            return;
        }
        if (head) {
            http::response<http::empty_body> response { http::status::ok, request.version() };
            decorate(response, file, validators);
            response.content_length(file.size);
            respond(std::move(response), request.keep_alive(), true);
            return;
        }
        // file_body reads the file piece by piece as it is sent, so a large file is not held in
        // memory whole. The response owns the open file until the write is done.
        http::response<http::file_body> response { http::status::ok, request.version() };
        beast::error_code error;
        response.body().open(file.path.c_str(), beast::file_mode::scan, error);
        // The file needs a descriptor of its own: idle connections make room for it.
        if (isOutOfDescriptors(error) && m_state->shedIdle()) {
            error = {};
            response.body().open(file.path.c_str(), beast::file_mode::scan, error);
        }
        if (isOutOfDescriptors(error)) {
            sendBusy(request.version());
            return;
        }
        // The file was there for resolve() but may have been deleted since, so a failed open is
        // answered as a missing file.
        if (error) {
            sendText(http::status::not_found, "Not found.", request.version(), request.keep_alive());
            return;
        }
        decorate(response, file, validators);
        respond(std::move(response), request.keep_alive());
    }

    // no-cache with validators: the browser keeps its copy and asks whether it is still current.
    template <typename Response>
    void decorate(Response& response, FileLookup const& file, FileValidators const& validators)
    {
        response.set(http::field::content_type, text(file.mimeType));
        response.set(http::field::accept_ranges, "bytes");
        response.set(http::field::cache_control, "no-cache");
        response.set(http::field::etag, validators.etag);
        response.set(http::field::last_modified, validators.lastModified);
        // respond() adds these again; set() replaces a field of the same name, so none is sent
        // twice.
        addCommonHeaders(response);
    }

    template <typename Response> static void addCommonHeaders(Response& response)
    {
        response.set(http::field::server, "nimbrel");
        response.set("X-Content-Type-Options", "nosniff");
        response.set("X-Frame-Options", "SAMEORIGIN");
        response.set("Referrer-Policy", "no-referrer");
    }

    // The parameter `text` hides the text() helpers inside this method.
    void sendText(http::status status, std::string_view text, unsigned version, bool keepAlive)
    {
        http::response<http::string_body> response { status, version };
        response.set(http::field::content_type, "text/plain; charset=utf-8");
        response.body() = std::string(text) + "\n";
        respond(std::move(response), keepAlive);
    }

    // Ends the connection after the answer, which gives back its descriptor while they are scarce.
    // Retry-After counts in seconds.
    void sendBusy(unsigned version)
    {
        http::response<http::string_body> response { http::status::service_unavailable, version };
        response.set(http::field::content_type, "text/plain; charset=utf-8");
        response.set(http::field::retry_after, "1");
        response.body() = "Busy: try again in a moment.\n";
        respond(std::move(response), false);
    }

    // Sends the response, then reads the next request or closes. `headOnly` keeps the
    // Content-Length of a HEAD answer without a body.
    template <typename Body> void respond(http::response<Body> response, bool keepAlive, bool headOnly = false)
    {
        addCommonHeaders(response);
        response.keep_alive(keepAlive);
        if (!headOnly)
            response.prepare_payload();
        // async_write() keeps only a reference to the message, so the handler owns it until the
        // write is done.
        auto message = std::make_shared<http::response<Body>>(std::move(response));
        m_stream.expires_after(kIdleTimeout);
        auto write = [self = shared_from_this(), message, keepAlive](beast::error_code error, std::size_t) {
            // After an error part of the response may already be out, and the client could not
            // tell where another one begins; such a connection is closed even if it was to be kept
            // alive.
            if (error || !keepAlive) {
                self->close();
                self->finish();
                return;
            }
            self->read();
        };
        http::async_write(m_stream, *message, write);
    }

    void finish() { m_state->ended(m_id); }

    void refused(std::string const& reason, std::string const& line) { m_state->refusals.refused(reason, line); }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::empty_body>> m_parser;
    std::shared_ptr<RenderServer::State> m_state;
    ConnectionRoster::Id m_id;
};

// Each handler starts the next accept, except out of descriptors, where outOfDescriptors() decides
// when. Other errors, such as a client that gave up while waiting, just lead to the next accept.
// The weak pointer lets State go while an accept is pending.
void RenderServer::State::accept(std::shared_ptr<State> const& self)
{
    acceptor.async_accept([weak = std::weak_ptr<State>(self)](beast::error_code error, tcp::socket socket) {
        auto state = weak.lock();
        if (!state || !state->running)
            return;
        ++state->acceptAttempts;
        if (!error) {
            state->backoff.succeeded();
            // Another thread may have taken the reserve's place while it was in use.
            if (state->reserveDescriptor < 0)
                state->reserveDescriptor = openReserveDescriptor();
            state->admit(state, std::move(socket));
        } else if (isOutOfDescriptors(error)) {
            state->outOfDescriptors(state);
            return;
        }
        state->accept(state);
    });
}

void RenderServer::State::admit(std::shared_ptr<State> const& self, tcp::socket socket)
{
    beast::error_code error;
    auto const remote = socket.remote_endpoint(error);
    if (error)
        return; // already gone
    std::string peer = remote.address().to_string();
    ConnectionRoster::Id const id = roster.add(peer);
    auto session = std::make_shared<HttpSession>(std::move(socket), self, id);
    // A weak entry only: `session` keeps the object alive until read() below hands a shared
    // pointer to its handler.
    sessions[id] = session;
    // The new connection is already in the roster here, so it counts towards its peer's number.
    for (ConnectionRoster::Id const old : roster.beyondPeerCap(peer))
        closeSession(old);
    session->read();
}

// Idle connections go first, those that never got past the access policy before the rest. With
// none to let go, the connection waiting longest is turned away and the listener rests.
bool RenderServer::State::shedIdle()
{
    // The ids are collected before the loop because closeSession() changes the roster.
    auto const shed = roster.toShed(kShedWhenOutOfDescriptors);
    for (ConnectionRoster::Id const id : shed)
        closeSession(id);
    // The sockets are closed by now, not later when their handlers run, so the caller can retry
    // straight away.
    return !shed.empty();
}

void RenderServer::State::outOfDescriptors(std::shared_ptr<State> const& self)
{
    // Shedding has freed descriptors, so the waiting connection can be accepted without a rest.
    if (shedIdle()) {
        accept(self);
        return;
    }
    // The listener rests even if this succeeds: others may be waiting, and there is still no
    // descriptor for them. The backoff sets the length in seconds.
    bool const turnedAway = turnAwayOne();
    double const now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    double const rest = backoff.failed(now, turnedAway);
    restTimer.expires_after(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(rest)));
    // A wait cancelled by stop() ends with an error; one that had already expired by then is
    // caught by `running`.
    restTimer.async_wait([weak = std::weak_ptr<State>(self)](beast::error_code const& error) {
        auto state = weak.lock();
        if (!error && state && state->running)
            state->accept(state);
    });
}

// Gives up the reserve, accepts one connection into its place, closes it and takes the reserve
// back. The accepted socket must be closed before the reopening, or the table would be full again.
// If another thread takes the place in between, the reserve stays -1 until accept() next succeeds
// and tries again.
bool RenderServer::State::turnAwayOne()
{
    if (reserveDescriptor < 0)
        return false;
    ::close(reserveDescriptor);
    // The listener is non-blocking: with nobody waiting this returns at once.
    int const turnedAway = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    if (turnedAway >= 0)
        ::close(turnedAway);
    reserveDescriptor = openReserveDescriptor();
    return turnedAway >= 0;
}

// The shared pointer is taken first, because ended() erases the entry `it` points to. Removing the
// id before the close means the roster stops listing the connection at once, not when its handler
// runs.
void RenderServer::State::closeSession(ConnectionRoster::Id id)
{
    auto it = sessions.find(id);
    auto session = it == sessions.end() ? nullptr : it->second.lock();
    ended(id);
    if (session)
        session->close();
}

RenderServer::RenderServer(asio::io_context& io, ui::UiHub& hub, platform::RunLoop& loop, ServerOptions options)
    : m_state(std::make_shared<State>(io, hub, loop, std::move(options)))
{
}

// Connections may still own State at this point, so its destructor might run much later; only an
// explicit stop closes the listener and them now.
RenderServer::~RenderServer()
{
    stop();
}

platform::Status RenderServer::start()
{
    auto& state = *m_state;
    if (state.running)
        return platform::Done {};
    beast::error_code error;
    // A bad address is reported through `error`, tested below before the endpoint is used.
    tcp::endpoint const endpoint { asio::ip::make_address(state.options.listen.text, error), state.options.port };
    std::string const where = state.options.listen.hostForUrl() + ":" + std::to_string(state.options.port);
    if (error)
        return platform::Failure { "cannot listen on " + state.options.listen.text + ": " + error.message() };
    // Each step runs only if the ones before it succeeded, so `error` keeps the first failure for
    // the message.
    state.acceptor.open(endpoint.protocol(), error);
    // Lets a restarted server bind while connections of the previous run linger in TIME_WAIT.
    if (!error)
        state.acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error)
        state.acceptor.bind(endpoint, error);
    if (!error)
        state.acceptor.listen(asio::socket_base::max_listen_connections, error);
    // turnAwayOne() calls accept4() on the descriptor directly; on a blocking one it would stall
    // the run loop when nobody is waiting.
    if (!error)
        state.acceptor.native_non_blocking(true, error);
    // Closing lets a later start() open the acceptor again, and the separate error code keeps the
    // reason for the message.
    if (error) {
        beast::error_code ignored;
        state.acceptor.close(ignored);
        return platform::Failure { "cannot listen on " + where + ": " + error.message() };
    }
    // With port 0 in the options the system has chosen one, and the policy is built with that. It
    // must exist before accept(), since handle() asks it about each request.
    state.port = state.acceptor.local_endpoint().port();
    state.policy.emplace(state.options.listen.isLoopback, state.token, state.port);
    state.running = true;
    state.accept(m_state);
    return platform::Done {};
}

void RenderServer::stop()
{
    auto& state = *m_state;
    if (!state.running)
        return;
    // Cleared before the cancelling below, so that the accept handler finds it false and does not
    // accept again.
    state.running = false;
    state.restTimer.cancel();
    beast::error_code ignored;
    state.acceptor.close(ignored);
    // The loop walks a local map, apart from the one ended() edits when the closed connections'
    // handlers run.
    auto sessions = std::move(state.sessions);
    for (auto& [id, weak] : sessions) {
        if (auto session = weak.lock())
            session->close();
    }
    // Upgraded pages left the session map in handle(), so the loop above does not reach them; they
    // are left to the channel.
    state.channel->shutdown();
    // State can live on with its connections, so waiting for RefusalLog's destructor could delay
    // the last counts.
    state.refusals.flush();
}

std::size_t RenderServer::outboundBytes() const
{
    return m_state->budget->total();
}

std::uint64_t RenderServer::acceptAttempts() const
{
    return m_state->acceptAttempts;
}

std::size_t RenderServer::connectionCount() const
{
    return m_state->roster.size();
}

std::uint16_t RenderServer::port() const
{
    return m_state->port;
}

bool RenderServer::tokenRequired() const
{
    // makeToken() is called only when the address is not loopback, so this follows from the listen
    // address.
    return !m_state->token.empty();
}

std::size_t RenderServer::pageCount() const
{
    return m_state->channel->pageCount();
}

// Useful only after start() has succeeded, since the port is 0 before that. The result can contain
// the token, so it must stay out of the log.
std::string RenderServer::pageAddress() const
{
    std::string address = "http://" + m_state->options.listen.hostForUrl() + ":" + std::to_string(m_state->port) + "/";
    if (tokenRequired())
        address += "?token=" + m_state->token;
    return address;
}

std::vector<std::string> RenderServer::otherPageAddresses() const
{
    std::vector<std::string> addresses;
    auto const& listen = m_state->options.listen;
    if (!listen.isUnspecified)
        return addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return addresses;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs() also lists interfaces that have no address, with a null pointer here.
        if (!entry->ifa_addr)
            continue;
        int const family = entry->ifa_addr->sa_family;
        if (family != (listen.isV6 ? AF_INET6 : AF_INET))
            continue;
        char host[NI_MAXHOST] {};
        // getnameinfo() wants the size of the actual address type. NI_NUMERICHOST makes it format
        // the address without a name lookup.
        socklen_t const length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        if (::getnameinfo(entry->ifa_addr, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        auto const parsed = ListenAddress::parse(host);
        // Loopback is of no use to another device, and a scope such as in fe80::1%eth0 names an
        // interface of this machine only.
        if (!parsed || parsed->isLoopback || std::string_view(host).find('%') != std::string_view::npos)
            continue;
        std::string address = "http://" + parsed->hostForUrl() + ":" + std::to_string(m_state->port) + "/";
        if (tokenRequired())
            address += "?token=" + m_state->token;
        addresses.push_back(std::move(address));
    }
    ::freeifaddrs(list);
    return addresses;
}

std::filesystem::path findPageAssets(std::filesystem::path const& executableDirectory)
{
    std::error_code error;
    // Tried in order, so a page beside the build tree's binaries wins over an installed one.
    for (auto const& candidate :
        { executableDirectory / ".." / "page", executableDirectory / ".." / "share" / "nimbrel" / "page" }) {
        // With the error_code overload a missing or unreadable folder counts as not found instead
        // of throwing. lexically_normal() works on the text alone: /usr/bin/../share/nimbrel/page
        // becomes /usr/share/nimbrel/page.
        if (std::filesystem::is_regular_file(candidate / "index.html", error))
            return candidate.lexically_normal();
    }
    // An empty path tells the caller that neither place has an index.html.
    return {};
}

}
