#include "web/WebServer.h"

#include "web/RequestAnswer.h"
#include "web/RequestDeadlines.h"
#include "web/RequestPath.h"
#include "web/WorkLane.h"

#include <QHostAddress>
#include <cstring>
#include <microhttpd.h>

namespace {

using Status = HttpReply::Status;

// TLS 1.3, and TLS 1.2 with an ephemeral elliptic-curve key exchange and an AEAD cipher only:
// every session forward secret, no CBC, no SHA-1 MAC, no static RSA key exchange.
constexpr char kTlsPriorities[] =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:+ECDHE-RSA:-CIPHER-ALL:"
    "+AES-256-GCM:+AES-128-GCM:+CHACHA20-POLY1305:-MAC-ALL:+AEAD:%SERVER_PRECEDENCE";
// Browsers keep to HTTPS for this site for a year once they have seen it.
constexpr char kStrictTransport[] = "max-age=31536000";

// The lanes beside the pages': a report takes seconds, so at most two are made at once; an
// Argon2 check takes tens of milliseconds of a core, so two threads check passwords.
constexpr unsigned kReportThreads = 2;
constexpr unsigned kReportsWaiting = 0;
constexpr unsigned kLoginThreads = 2;
constexpr unsigned kLoginsWaiting = 32;
// Requests waiting for a page thread, for each thread, before the server says it is busy.
constexpr unsigned kPagesWaitingPerThread = 16;
// What a connection's memory holds beyond the request line and headers: the headers as the
// server has parsed them, and the status line and headers of the reply.
constexpr std::size_t kConnectionMemoryBeyondHeaders = 16384;

// One request, from its request line to its reply.
struct Request {
    std::string target; // the request line's, still percent-encoded
    bool headersRead = false;
    QByteArray body;
    std::optional<ReadRequest> read; // once it is all in
    std::optional<HttpReply> reply;  // made by a worker
};

GateRequest::Method MethodOf(const char* method) {
    using Method = GateRequest::Method;
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) == 0)
        return Method::Get;
    if (std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0)
        return Method::Head;
    if (std::strcmp(method, MHD_HTTP_METHOD_POST) == 0)
        return Method::Post;
    return Method::Other;
}

// A header's value, nullopt when the request has none.
std::optional<std::string> HeaderOf(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::string PeerAddressOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info ? QHostAddress(info->client_addr).toString().toStdString() : std::string();
}

// The request as the routes read it. The target is split here rather than read as a URL, so
// that "//name/..." stays a path and is never taken for a host.
ReadRequest ReadRequestOf(MHD_Connection* connection, const char* method, Request& request,
                          bool tls) {
    const std::string& target = request.target;
    const std::size_t mark = target.find('?');
    QUrl url;
    url.setPath(QString::fromLatin1(target.substr(0, mark)), QUrl::TolerantMode);
    if (mark != std::string::npos)
        url.setQuery(QString::fromLatin1(target.substr(mark + 1)), QUrl::TolerantMode);
    ReadRequest read;
    GateRequest& gate = read.gate;
    gate.method = MethodOf(method);
    gate.segments = PathSegments(url);
    gate.pathAndQuery =
        QString::fromLatin1(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    gate.cookie = HeaderOf(connection, MHD_HTTP_HEADER_COOKIE).value_or(std::string());
    gate.address = PeerAddressOf(connection);
    gate.origin = HeaderOf(connection, MHD_HTTP_HEADER_ORIGIN);
    gate.fetchSite = HeaderOf(connection, "Sec-Fetch-Site");
    gate.host = HeaderOf(connection, MHD_HTTP_HEADER_HOST);
    gate.tls = tls;
    if (gate.method == GateRequest::Method::Post)
        gate.form = std::move(request.body);
    read.query = QUrlQuery(url);
    return read;
}

// The page threads keep replies in the shared cache; each makes its history's first change
// mark known as it starts.
void WatchChanges(WebShared& shared, HistoryStore& store) {
    if (const std::optional<std::string> mark = store.ChangeMark())
        shared.replies.Watch(&store, *mark);
}

} // namespace

struct WebServer::Served {
    WebShared& shared;
    const ServerLimits limits;
    bool tls = false;
    RequestDeadlines deadlines;
    WorkLane pages;
    WorkLane reports;
    WorkLane logins;
    std::optional<TlsPem> pem; // kept while the server runs: it reads them when it starts

    Served(WebShared& shared, const ServerLimits& limits, const std::string& history)
        : shared(shared), limits(limits),
          deadlines(std::chrono::seconds(limits.headerTimeoutSeconds),
                    std::chrono::seconds(limits.idleTimeoutSeconds)),
          pages(limits.threads, limits.threads * kPagesWaitingPerThread, history,
                [&shared](HistoryStore& store) { WatchChanges(shared, store); }),
          reports(kReportThreads, kReportsWaiting, history),
          logins(kLoginThreads, kLoginsWaiting, std::nullopt) {}

    WorkLane& LaneOf(const GateRequest& gate) {
        using Method = GateRequest::Method;
        if (gate.method == Method::Post && gate.segments == QStringList{QStringLiteral("login")})
            return logins;
        // HEAD of a report is only its headers: a page's work.
        if (gate.method == Method::Get && gate.segments.value(0) == QLatin1String("report"))
            return reports;
        return pages;
    }
};

namespace {

using Served = WebServer::Served;

ssize_t NoBody(void*, uint64_t, char*, size_t) {
    return MHD_CONTENT_READER_END_OF_STREAM;
}

MHD_Response* ResponseOf(const HttpReply& reply) {
    if (reply.lengthUnknown) {
        MHD_Response* response =
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 1024, NoBody, nullptr, nullptr);
        // Without a length the reply would be sent in chunks, and libmicrohttpd 0.9.75 sends
        // the last chunk even after the headers of HEAD: the end of the connection ends it.
        if (response && MHD_set_response_options(response, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT,
                                                 MHD_RO_END) != MHD_YES) {
            MHD_destroy_response(response);
            return nullptr;
        }
        return response;
    }
    // The body is lent, not copied: a kept page's bytes are one copy however many connections
    // are sending it (or are slow to take it), freed when the last is done.
    auto* lent = new QByteArray(reply.body);
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        static_cast<std::size_t>(lent->size()), const_cast<char*>(lent->constData()),
        [](void* body) { delete static_cast<QByteArray*>(body); }, lent);
    if (!response)
        delete lent;
    return response;
}

// The reply with every header it carries; nothing when a header could not be added (a value
// holding a line break is refused, and the reply with it).
MHD_Response* FullResponseOf(const HttpReply& reply, bool tls, bool close) {
    MHD_Response* response = ResponseOf(reply);
    if (!response)
        return nullptr;
    bool added = true;
    const auto add = [&](const QByteArray& name, const QByteArray& value) {
        added = added &&
                MHD_add_response_header(response, name.constData(), value.constData()) == MHD_YES;
    };
    for (const auto& [name, value] : CommonHeaders())
        add(name, value);
    add("Content-Type", reply.contentType);
    for (const auto& [name, value] : reply.headers)
        add(name, value);
    if (tls)
        add("Strict-Transport-Security", kStrictTransport);
    // A reply without a length ends with its connection (see ResponseOf).
    if (close || reply.lengthUnknown)
        add("Connection", "close");
    if (added)
        return response;
    MHD_destroy_response(response);
    return nullptr;
}

MHD_Result Send(MHD_Connection* connection, const HttpReply& reply, bool tls, bool close = false) {
    std::optional<HttpReply> failed;
    MHD_Response* response = FullResponseOf(reply, tls, close);
    if (!response) {
        failed = TextReply(Status::InternalServerError,
                           QStringLiteral("The reply could not be sent: a header of it is wrong."));
        response = FullResponseOf(*failed, tls, close);
    }
    if (!response)
        return MHD_NO;
    const Status status = failed ? failed->status : reply.status;
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(status), response);
    MHD_destroy_response(response);
    return queued;
}

// The request line and headers as they came, counted as their bytes on the line.
std::size_t HeaderBytesOf(MHD_Connection* connection, const char* method, const char* version,
                          const std::string& target) {
    std::size_t bytes = std::strlen(method) + 1 + target.size() + 1 + std::strlen(version) + 2;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* total, MHD_ValueKind, const char* name, const char* value) {
            *static_cast<std::size_t*>(total) +=
                std::strlen(name) + 2 + (value ? std::strlen(value) : 0) + 2;
            return MHD_YES;
        },
        &bytes);
    return bytes;
}

// Whether a Content-Length is at most `most`.
bool WithinBytes(const std::string& length, std::size_t most) {
    std::size_t value = 0;
    for (const char digit : length) {
        if (digit < '0' || digit > '9')
            return false;
        value = value * 10 + static_cast<std::size_t>(digit - '0');
        if (value > most)
            return false;
    }
    return true;
}

// Why the request is refused once its headers are in, before its body is read: headers beyond
// the limit, a body without its length told first, or one beyond the limit. Each refusal closes
// the connection: what follows on it is never read as another request.
std::optional<HttpReply> HeadersRefusal(MHD_Connection* connection, const char* method,
                                        const char* version, const Request& request,
                                        const ServerLimits& limits) {
    if (HeaderBytesOf(connection, method, version, request.target) > limits.maxHeaderBytes)
        return TextReply(Status::RequestHeaderFieldsTooLarge,
                         QStringLiteral("The request's headers are larger than this server takes "
                                        "(%1 bytes).")
                             .arg(limits.maxHeaderBytes));
    if (MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING))
        return TextReply(Status::LengthRequired,
                         QStringLiteral("A body is taken only with its Content-Length."));
    const std::optional<std::string> length = HeaderOf(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (length && !WithinBytes(*length, limits.maxBodyBytes))
        return TextReply(Status::PayloadTooLarge,
                         QStringLiteral("The request's body is larger than this server takes "
                                        "(%1 bytes).")
                             .arg(limits.maxBodyBytes));
    return std::nullopt;
}

// Hands the request, all in, to its lane, the connection suspended until its reply is made.
MHD_Result Dispatch(Served& served, MHD_Connection* connection, const char* method,
                    Request& request) {
    served.deadlines.RequestIn(connection);
    request.read = ReadRequestOf(connection, method, request, served.tls);
    WorkLane& lane = served.LaneOf(request.read->gate);
    if (!lane.HasRoom()) {
        HttpReply busy = TextReply(Status::ServiceUnavailable,
                                   QStringLiteral("The server is busy: try again in a moment."));
        busy.headers.emplace_back("Retry-After", "1");
        return Send(connection, busy, served.tls);
    }
    MHD_suspend_connection(connection);
    lane.Take(
        [&served, &request](HistoryStore& store) {
            try {
                request.reply = Answer(*request.read, served.shared, store);
            } catch (const std::exception& error) {
                request.reply = TextReply(Status::InternalServerError,
                                          QStringLiteral("The reply could not be made: %1")
                                              .arg(QString::fromLocal8Bit(error.what())));
            }
        },
        [connection] { MHD_resume_connection(connection); });
    return MHD_YES;
}

// Called with the headers in, with each part of the body, with the request all in, and again
// once a worker has made the reply.
MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char*, const char* method,
                     const char* version, const char* upload, std::size_t* uploadSize,
                     void** context) {
    Served& served = *static_cast<Served*>(cls);
    auto* request = static_cast<Request*>(*context);
    if (!request)
        return MHD_NO; // every request has one from its request line (OnRequestLine)
    if (!request->headersRead) {
        request->headersRead = true;
        if (const std::optional<HttpReply> refused =
                HeadersRefusal(connection, method, version, *request, served.limits))
            return Send(connection, *refused, served.tls, true);
        return MHD_YES;
    }
    if (upload && *uploadSize > 0) {
        // Within the limit: its length was told and checked with the headers.
        const std::size_t room =
            served.limits.maxBodyBytes - static_cast<std::size_t>(request->body.size());
        request->body.append(upload, static_cast<qsizetype>(std::min(*uploadSize, room)));
        *uploadSize = 0;
        return MHD_YES;
    }
    if (request->reply)
        return Send(connection, *request->reply, served.tls);
    return Dispatch(served, connection, method, *request);
}

void* OnRequestLine(void*, const char* target, MHD_Connection*) {
    auto* request = new Request;
    request->target = target;
    return request;
}

void OnRequestEnded(void* cls, MHD_Connection* connection, void** context,
                    MHD_RequestTerminationCode ending) {
    delete static_cast<Request*>(*context);
    *context = nullptr;
    if (ending == MHD_REQUEST_TERMINATED_COMPLETED_OK)
        static_cast<Served*>(cls)->deadlines.ReplySent(connection);
}

void OnConnection(void* cls, MHD_Connection* connection, void**,
                  MHD_ConnectionNotificationCode change) {
    RequestDeadlines& deadlines = static_cast<Served*>(cls)->deadlines;
    if (change == MHD_CONNECTION_NOTIFY_CLOSED) {
        deadlines.Closed(connection);
        return;
    }
    if (const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
        deadlines.Opened(connection, info->connect_fd);
}

} // namespace

WebServer::WebServer(WebShared& shared, const ServerLimits& limits, const std::string& history)
    : m_served(std::make_unique<Served>(shared, limits, history)) {}

WebServer::~WebServer() {
    if (m_daemon)
        MHD_stop_daemon(m_daemon);
}

std::string WebServer::Start(int listening, const std::optional<TlsPem>& tls) {
    Served& served = *m_served;
    served.tls = tls.has_value();
    served.pem = tls;
    const ServerLimits& limits = served.limits;
    unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (tls)
        flags |= MHD_USE_TLS;
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_LISTEN_SOCKET, listening, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, limits.maxConnections, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.maxConnectionsPerAddress, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, limits.idleTimeoutSeconds, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT,
         static_cast<intptr_t>(limits.maxHeaderBytes + kConnectionMemoryBeyondHeaders), nullptr},
        // Requests that do not keep to HTTP/1.1 are refused, not guessed at.
        {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&OnRequestLine), &served},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&OnRequestEnded), &served},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&OnConnection), &served},
    };
    if (served.pem) {
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0,
                           const_cast<char*>(served.pem->certificateChain.c_str())});
        options.push_back(
            {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(served.pem->privateKey.c_str())});
        options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(kTlsPriorities)});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, &served, MHD_OPTION_ARRAY,
                                options.data(), MHD_OPTION_END);
    if (!m_daemon)
        return "the HTTP server could not start on it";
    return {};
}
