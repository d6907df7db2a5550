/*
 * Turns a method, an address and parameters into a network request, sends it and sorts the
 * response into a reply or an error. POST and GET go through send, which does not wait; POSTSync
 * goes through the two dataTaskSync methods, which do. Both paths build the request with the same
 * encoder, put the caller's headers on top and read the response with decode. Time-out, encoding
 * and size limit are read while the request is built, so they must be set before the call.
 */
#include "server/CustomAPISessionManager.h"

#include "net/JsonReply.h"
#include "net/Url.h"
#include "os/Locale.h"
#include "os/Queue.h"

std::shared_ptr<CustomAPISessionManager> CustomAPISessionManager::create(
    float timeout, std::shared_ptr<net::Transport> transport) {
    // The constructor is private, so std::make_shared cannot reach it. Shared ownership is
    // required because send calls shared_from_this, which throws on an object that no shared_ptr
    // owns.
    return std::shared_ptr<CustomAPISessionManager>(
        new CustomAPISessionManager(timeout, std::move(transport)));
}

CustomAPISessionManager::CustomAPISessionManager(float timeout,
                                                 std::shared_ptr<net::Transport> transport)
    : timeout_(timeout), transport_(std::move(transport)) {}

// An encoding error has no response behind it, so it leaves statusCode at the default 0.
os::Value CustomAPISessionManager::errorObject(const std::string& error,
                                               const std::string& description, long statusCode) {
    return {{"error", error}, {"description", description}, {"statusCode", statusCode}};
}

// Fails in one case, a JSON body whose parameters are neither null, an object nor an array;
// `error` is written only then. With plain encoding, body parameters that are not an object are
// left out and the request still goes.
std::optional<net::Request> CustomAPISessionManager::requestWithMethod_URLString_parameters_error(
    const std::string& method, const std::string& url, const os::Value& parameters,
    os::Value& error) const {
    net::Request request;
    request.method = method;
    request.url = url;
    request.timeout = timeout_;
    request.maxBodyBytes = maxReplyBytes_;
    // These methods carry their parameters in the address, whatever encoding is set.
    const bool inQuery = method == "GET" || method == "HEAD" || method == "DELETE";
    if (inQuery) {
        if (parameters.is_object() && !parameters.empty()) {
            // "/list" gets "?" before the parameters, while "/list?page=2" already has a query and
            // gets "&".
            request.url +=
                (url.find('?') == std::string::npos ? "?" : "&") + net::queryString(parameters);
        }
    } else if (encoding_ == RequestEncoding::JSON) {
        // A bare string, number or boolean is refused here; null passes and means that no body is
        // set.
        if (!parameters.is_null() && !parameters.is_object() && !parameters.is_array()) {
            error = errorObject("encoding", "The parameters cannot be written as JSON.");
            return std::nullopt;
        }
        // The replace handler puts a substitute character where a string holds invalid UTF-8; the
        // strict default would throw out of this method.
        if (!parameters.is_null())
            request.body = parameters.dump(-1, ' ', false, os::Value::error_handler_t::replace);
    } else if (parameters.is_object()) {
        request.body = net::queryString(parameters);
        net::setHeader(request.headers, "Content-Type", "application/x-www-form-urlencoded");
    }
    // This stands outside the branches above, so a GET with JSON encoding carries these headers
    // too.
    if (encoding_ == RequestEncoding::JSON) {
        net::setHeader(request.headers, "Content-Type", "application/json");
        const auto languages = os::Locale::current().preferredLanguages();
        if (!languages.empty())
            net::setHeader(request.headers, "HTTP_ACCEPT_LANGUAGE", languages.front());
    }
    return request;
}

// The error half of the pair decides: null means success, an object means failure. Callers must
// test the error and not the reply.
std::pair<os::Value, os::Value> CustomAPISessionManager::decode(const net::Response& response) {
    const net::JsonReply reply = net::decodeJSONReply(response);
    if (reply.ok) return {reply.value, nullptr};
    // Tells a response that arrived but was refused from one that did not come through. A 404
    // answer gives "unacceptable reply" with statusCode 404; a transport failure gives the name of
    // its error.
    const std::string kind = response.transportSucceeded()
                                 ? std::string("unacceptable reply")
                                 : std::string(net::errorName(response.error));
    return {nullptr, errorObject(kind, reply.error, response.status)};
}

void CustomAPISessionManager::send(const std::string& method, const std::string& url,
                                   const os::Value& parameters, const net::Headers& headers,
                                   Success success, Failure failure) {
    os::Value error;
    auto request = requestWithMethod_URLString_parameters_error(method, url, parameters, error);
    if (!request) {
        // The lambda holds its own copy of `error`, because the local may be gone by the time the
        // main queue runs it.
        if (failure)
            os::Queue::main().async([failure = std::move(failure), error] { failure(error); });
        return;
    }
    // Set after the encoder's own headers, so that a caller's value, for "Content-Type" say, is
    // the last one written.
    for (const auto& [name, value] : headers) net::setHeader(request->headers, name, value);
    // The client stays alive until its request has ended.
    auto self = shared_from_this();
    transport_->send(std::move(*request),
                     [self, success = std::move(success),
                      failure = std::move(failure)](const net::Response& response) {
                         auto [reply, error] = decode(response);
                         // Either handler may be empty; the outcome is then dropped without a
                         // trace.
                         if (error.is_null()) {
                             if (success) success(reply);
                         } else if (failure) {
                             failure(error);
                         }
                     });
}

void CustomAPISessionManager::POST(const std::string& url, const os::Value& parameters,
                                   const net::Headers& headers, Success success, Failure failure) {
    send("POST", url, parameters, headers, std::move(success), std::move(failure));
}

void CustomAPISessionManager::GET(const std::string& url, const os::Value& parameters,
                                  const net::Headers& headers, Success success, Failure failure) {
    send("GET", url, parameters, headers, std::move(success), std::move(failure));
}

void CustomAPISessionManager::POSTSync(const std::string& url, const os::Value& parameters,
                                       const net::Headers& headers, const Progress& progress,
                                       Success success, Failure failure) {
    dataTaskSyncWithHTTPMethod_URLString_parameters_headers_uploadProgress_downloadProgress_success_failure(
        "POST", url, parameters, headers, progress, nullptr, std::move(success),
        std::move(failure));
}

void CustomAPISessionManager::
    dataTaskSyncWithHTTPMethod_URLString_parameters_headers_uploadProgress_downloadProgress_success_failure(
        const std::string& method, const std::string& url, const os::Value& parameters,
        const net::Headers& headers, const Progress& uploadProgress,
        const Progress& downloadProgress, Success success, Failure failure) {
    os::Value error;
    auto request = requestWithMethod_URLString_parameters_error(method, url, parameters, error);
    if (!request) {
        if (failure)
            os::Queue::main().async([failure = std::move(failure), error] { failure(error); });
        return;
    }
    for (const auto& [name, value] : headers) net::setHeader(request->headers, name, value);
    // The lambda can capture by reference because the completion runs before this call returns,
    // while success and failure are still in scope.
    dataTaskSyncWithRequest_uploadProgress_downloadProgress_completionHandler(
        *request, uploadProgress, downloadProgress,
        [&](const net::Response&, const os::Value& reply, const os::Value& failed) {
            if (failed.is_null()) {
                if (success) success(reply);
            } else if (failure) {
                failure(failed);
            }
        });
}

// Sends the request as given: encoding and headers must be complete by now, since nothing is added
// here. The calling thread is held until the transport returns.
void CustomAPISessionManager::
    dataTaskSyncWithRequest_uploadProgress_downloadProgress_completionHandler(
        const net::Request& request, const Progress&, const Progress&,
        const Completion& completion) {
    // The progress handlers are never called: the body is small and the caller only waits.
    const net::Response response = transport_->sendSync(request);
    auto [reply, error] = decode(response);
    // The completion also gets the raw response, for a caller that needs more than the decoded
    // pair.
    if (completion) completion(response, reply, error);
}
