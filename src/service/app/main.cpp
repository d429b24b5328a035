// tansywick-service: the hosted backend for online play.
//   tansywick-service [--config FILE]                         serve
//   tansywick-service [--config FILE] admin create-account EMAIL [--tester]
//                                                              (reads the password from stdin)
//   tansywick-service [--config FILE] admin tester EMAIL on|off
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "service/crypto.hpp"
#include "service/http_server.hpp"
#include "service/service.hpp"
#include "service/sqlite_store.hpp"

using namespace tw;
using namespace tw::service;

namespace {

bool make_dirs(const std::string& path) {
  std::string cur;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!cur.empty()) {
        struct stat st;
        if (stat(cur.c_str(), &st) != 0 && mkdir(cur.c_str(), 0700) != 0) return false;
      }
    }
    if (i < path.size()) cur += path[i];
  }
  return true;
}

std::string parent_of(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? "." : path.substr(0, s);
}

// The signing secret lives in an owner-only file, made at the first start.
bool load_secret(const std::string& path, std::string& secret, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    secret = ss.str();
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r' || secret.back() == ' ')) secret.pop_back();
    if (secret.size() < 32) {
      error = "the token secret in " + path + " is shorter than 32 characters";
      return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & 077))
      log::warn("The token secret file " + path + " can be read by others; chmod 600 it");
    return true;
  }
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    error = "cannot read the token secret file " + path;
    return false;
  }
  std::string bytes = crypto::random_bytes(32);
  if (bytes.size() != 32) {
    error = "no random source for the token secret";
    return false;
  }
  secret = crypto::hex(bytes);
  make_dirs(parent_of(path));
  FILE* f = nullptr;
  mode_t old = umask(077);
  f = std::fopen(path.c_str(), "wx");
  umask(old);
  if (!f || std::fputs((secret + "\n").c_str(), f) < 0 || std::fclose(f) != 0) {
    error = "cannot write the token secret file " + path;
    return false;
  }
  log::info("Made a new token secret in " + path);
  return true;
}

int usage() {
  std::cerr << "usage: tansywick-service [--config FILE]\n"
               "       tansywick-service [--config FILE] admin create-account EMAIL [--tester]  (password on stdin)\n"
               "       tansywick-service [--config FILE] admin tester EMAIL on|off\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string config_path;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--config" && i + 1 < args.size()) config_path = args[++i];
    else if (args[i].rfind("--config=", 0) == 0) config_path = args[i].substr(9);
    else if (args[i] == "--help" || args[i] == "-h") return usage();
    else rest.push_back(args[i]);
  }
  ServiceConfig cfg;
  std::string error;
  if (!cfg.load(config_path, [](const char* n) { return std::getenv(n); }, error)) {
    std::cerr << "tansywick-service: " << error << "\n";
    return 2;
  }
  if (!make_dirs(cfg.data_dir) || !make_dirs(parent_of(cfg.store_path))) {
    std::cerr << "tansywick-service: cannot make the data folder " << cfg.data_dir << "\n";
    return 1;
  }
  SqliteStore store(cfg.store_path);
  if (!store.ok()) {
    std::cerr << "tansywick-service: " << store.error() << "\n";
    return 1;
  }
  std::string secret;
  if (!load_secret(cfg.secret_file, secret, error)) {
    std::cerr << "tansywick-service: " << error << "\n";
    return 1;
  }
  if (!cfg.resource_root.empty()) set_resource_root(cfg.resource_root);
  GameData data;
  data.load_all();
  Service svc(data, cfg, store, secret);
  svc.set_fetch([](const std::string& m, const std::string& u, const std::string& b) {
    return HttpServer::fetch(m, u, b, 8.0);
  });

  if (!rest.empty()) {
    if (rest[0] != "admin" || rest.size() < 3) return usage();
    std::string result;
    if (rest[1] == "create-account") {
      bool tester = rest.size() > 3 && rest[3] == "--tester";
      std::string password;
      std::getline(std::cin, password);
      result = svc.admin_create_account(rest[2], password, tester);
    } else if (rest[1] == "tester" && rest.size() == 4 && (rest[3] == "on" || rest[3] == "off")) {
      result = svc.admin_set_tester(rest[2], rest[3] == "on");
    } else {
      return usage();
    }
    if (!result.empty()) {
      std::cerr << "tansywick-service: " << result << "\n";
      return 1;
    }
    std::cout << "done\n";
    return 0;
  }

  HttpServer server(svc);
  if (!server.start(error)) {
    std::cerr << "tansywick-service: " << error << "\n";
    return 1;
  }
  // Tests and scripts read the port from this line.
  std::cout << "listening on " << cfg.listen_address << ":" << server.port() << std::endl;
  log::info("Store " + cfg.store_path + " (schema " + std::to_string(store.schema_version()) + ")");
  server.run(true);
  return 0;
}
