#include "http/app.h"

#include <signal.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "http/helpers.h"
#include "http/server_context.h"
#include "log.h"
#include "web/page.h"

namespace pv::server {
namespace {

bool isApiOrStorage(const httplib::Request& req, bool storage) {
  return storage || req.path.rfind(kApiPrefix, 0) == 0;
}

std::string sentenceForStatus(int status, const ServerConfig& config) {
  switch (status) {
    case 400: return "The request could not be read.";
    case 404: return "There is nothing at this address.";
    case 405: return "This address does not take that method.";
    case 413: return uploadTooLargeSentence(config.maxUpload);
    case 414: return "The address is too long.";
    default: return status >= 500 ? "Something went wrong on the server. Please try again."
                                  : "The request was refused.";
  }
}

// Limits, failure answers and the access log, the same on both listeners.
void configure(httplib::Server& server, const ServerConfig& config, bool storage) {
  std::size_t threads = std::max<std::size_t>(16, 4 * config.workers);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(config.maxUpload);
  server.set_keep_alive_max_count(1000);
  server.set_read_timeout(30);
  server.set_write_timeout(60);
  // A client that announces an oversized body is refused before it sends it.
  server.set_expect_100_continue_handler(
      [&config](const httplib::Request& req, httplib::Response& res) {
        std::uint64_t length = 0;
        std::string header = req.get_header_value("Content-Length");
        std::from_chars(header.data(), header.data() + header.size(), length);
        if (length > config.maxUpload) {
          res.status = 413;
          return 413;
        }
        return 100;
      });
  // The cap is checked against Content-Length; a body without one (chunked, or read to the end
  // of the connection) could grow without bound, so it is refused before it is read. Browsers,
  // the app and curl all send the length of what they upload.
  server.set_pre_routing_handler([storage](const httplib::Request& req, httplib::Response& res) {
    // The app's page calls the API from its own origin with a bearer token and JSON, which
    // browsers check with a preflight first.
    if (req.method == "OPTIONS" && isApiOrStorage(req, storage)) {
      res.status = 204;
      res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, Idempotency-Key");
      res.set_header("Access-Control-Max-Age", "600");
      return httplib::Server::HandlerResponse::Handled;
    }
    bool mayHaveBody = req.method == "POST" || req.method == "PUT" || req.method == "PATCH" ||
                       req.method == "DELETE";
    if (req.has_header("Transfer-Encoding") || (mayHaveBody && !req.has_header("Content-Length"))) {
      res.set_header("Connection", "close");
      sendError(res, 411, "Send the request with its length (Content-Length).");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_error_handler([&config, storage](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;
    std::string sentence = sentenceForStatus(res.status, config);
    if (isApiOrStorage(req, storage)) {
      sendError(res, res.status, sentence);
    } else {
      sendPage(res, "Parvelo", "<section class=\"card\">" + note("error", sentence) +
                                   "<p><a href=\"/files\">Go to your Drive</a></p></section>",
               res.status);
    }
  });
  server.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr failure) {
        std::string cause = "unknown exception";
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          cause = e.what();
        } catch (...) {
        }
        log::error("http", req.method + " " + req.path + " failed: " + cause);
        sendError(res, 500, "Something went wrong on the server. Please try again.");
      });
  // The API takes no cookies, only bearer tokens, so any origin may read its answers; the web
  // pages, which do use a cookie, stay same-origin.
  server.set_post_routing_handler([storage](const httplib::Request& req, httplib::Response& res) {
    if (isApiOrStorage(req, storage)) {
      res.set_header("Access-Control-Allow-Origin", "*");
      res.set_header("Access-Control-Expose-Headers", "Content-Disposition");
    }
  });
  // Method, path (never the query: it can hold codes and signatures), status and peer.
  server.set_logger([storage](const httplib::Request& req, const httplib::Response& res) {
    log::info(storage ? "storage" : "http", req.method + " " + req.path + " " +
                                                std::to_string(res.status) + " " +
                                                req.remote_addr);
  });
}

// Binds to the address; port 0 takes a free one. Answers the port, or -1.
int bind(httplib::Server& server, const ListenAddress& address) {
  int listening = -1;
  // SO_REUSEADDR only: the library's default, SO_REUSEPORT, would let a second server take the
  // same port silently and split the traffic.
  server.set_socket_options([&listening](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  int port = address.port == 0 ? server.bind_to_any_port(address.host)
                               : (server.bind_to_port(address.host, address.port) ? address.port
                                                                                  : -1);
  // The library listens with a backlog of 5, so a burst of clients would wait out SYN retries;
  // listening again only lengthens the queue.
  if (port > 0 && listening >= 0) ::listen(listening, SOMAXCONN);
  return port;
}

std::string originOf(const ListenAddress& address, int port) {
  std::string host = address.host;
  if (host == "0.0.0.0" || host == "::" || host.empty()) host = "127.0.0.1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(port);
}

}  // namespace

int serve(const ServerConfig& config) {
  // Signals are taken by sigwait below, not by whichever thread they happen to hit.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  FileArea files(config.dataDir);
  auto store = openSqliteStore(files.databasePath().string());
  Accounts accounts(*store, files.secretKey("second-step-seal"));
  FailureLimit failures(*store);
  httplib::Server api;
  httplib::Server storage;
  configure(api, config, false);
  configure(storage, config, true);

  int apiPort = bind(api, config.listen);
  if (apiPort <= 0) {
    log::error("serve", "cannot listen on " + config.listen.host + ":" +
                            std::to_string(config.listen.port));
    return 1;
  }
  int storagePort = bind(storage, config.storageListen);
  if (storagePort <= 0) {
    log::error("serve", "cannot listen on " + config.storageListen.host + ":" +
                            std::to_string(config.storageListen.port));
    return 1;
  }

  ServerContext context{api,
                        storage,
                        *store,
                        config,
                        files,
                        accounts,
                        failures,
                        originOf(config.listen, apiPort),
                        originOf(config.storageListen, storagePort)};
  addAllRoutes(context);

  std::thread apiThread([&] { api.listen_after_bind(); });
  std::thread storageThread([&] { storage.listen_after_bind(); });
  log::info("serve", "data in " + config.dataDir.string());
  std::printf("pvserver: api %s storage %s\n", context.apiOrigin.c_str(),
              context.storageOrigin.c_str());
  std::fflush(stdout);

  int signalNumber = 0;
  sigwait(&stopSignals, &signalNumber);
  log::info("serve", "stopping");
  api.stop();
  storage.stop();
  apiThread.join();
  storageThread.join();
  return 0;
}

}  // namespace pv::server
