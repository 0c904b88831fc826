// A configd of its own for each test, on the daemon port 7654 that the
// client calls of ipc/kv.h reach, under the port lock shared with every
// other test that uses that port.
#pragma once

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ipc/transport.h"
#include "records/recordinfo.h"
#include "tests/configd/configdprocess.h"
#include "tests/support/portlock.h"

namespace configdtest {

// These tests use each daemon call as a request of its own: a change the
// daemon refuses (a closed connection) must not stop the calls after it.
template <typename Call, typename... Args>
int kv(Call call, Args... args) {
  ipc::newrequest();
  return call(args...);
}

class ConfigdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(lock_.acquire(300, &error)) << error;
    ASSERT_FALSE(dir_.path().empty()) << "no temporary directory";
    startdaemon();
  }
  void TearDown() override {
    if (daemon_.running()) {
      EXPECT_EQ(daemon_.stop(), 0) << log();
    }
  }

  // Extra arguments after --state.
  virtual std::vector<std::string> arguments() const { return {}; }

  void startdaemon() {
    std::vector<std::string> args = {"--state", statepath()};
    for (const std::string& a : arguments()) args.push_back(a);
    std::string error;
    ASSERT_TRUE(daemon_.start(args, logpath(), &error)) << error;
  }
  void restartdaemon() {
    ASSERT_EQ(daemon_.stop(), 0) << log();
    startdaemon();
  }

  std::string statepath() const { return dir_.file("state.json"); }
  std::string logpath() const { return dir_.file("configd.log"); }
  std::string log() const { return readfile(logpath()); }
  std::string state() const { return readfile(statepath()); }
  // The log once it holds what (the daemon logs an exchange after the
  // client has its reply), or as it is after five seconds.
  std::string logwith(const std::string& what) const {
    for (int i = 0; i < 500; ++i) {
      const std::string text = log();
      if (text.find(what) != std::string::npos) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return log();
  }

  testsupport::PortLock lock_;
  TempDir dir_;
  ConfigdProcess daemon_;
};

// Fills every field of a record that is not reserved with a value of its
// own, different for each seed: texts "<seed>-<offset>", numbers from the
// offset.  Reserved bytes stay zero.
template <typename R>
R filled(int seed) {
  R r{};
  unsigned char* image = reinterpret_cast<unsigned char*>(&r);
  struct Walk {
    static void fields(const records::RecordInfo& info, unsigned char* base, std::size_t offset, int seed) {
      for (std::uint16_t i = 0; i < info.nfields; ++i) {
        const records::FieldInfo& f = info.fields[i];
        unsigned char* p = base + offset + f.offset;
        const std::size_t at = offset + f.offset;
        switch (f.kind) {
          case records::FieldKind::text: {
            const std::string t = std::to_string(seed) + "-" + std::to_string(at);
            std::memcpy(p, t.data(), std::min<std::size_t>(t.size(), f.width - 1u));
            break;
          }
          case records::FieldKind::int32: {
            const std::int32_t v = static_cast<std::int32_t>(seed * 1000 + at);
            std::memcpy(p, &v, sizeof v);
            break;
          }
          case records::FieldKind::u8: *p = static_cast<unsigned char>(seed + at % 100); break;
          case records::FieldKind::record:
            for (std::uint8_t k = 0; k < f.count; ++k) fields(*f.record, base, at + k * f.record->size, seed);
            break;
          case records::FieldKind::bytes:
            if (std::string_view(f.name).substr(0, 8) != "reserved")
              for (std::size_t k = 0; k < f.width; ++k) p[k] = static_cast<unsigned char>(seed + k);
            break;
        }
      }
    }
  };
  Walk::fields(records::RecordOf<R>::info, image, 0, seed);
  return r;
}

template <typename R>
std::string bytesof(const R& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

template <std::size_t N>
void put(char (&field)[N], const std::string& value) {
  std::memset(field, 0, N);
  std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

template <std::size_t N>
std::string str(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace configdtest
