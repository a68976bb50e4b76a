// A machine in a temporary folder on a virtual clock, with a model of the driver in place of the device
// calls: it logs every request and answers or refuses as a test tells it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AdapterDiscovery.h"
#include "ApplyRecord.h"
#include "DriverAccess.h"
#include "MainFrameEngine.h"
#include "win32/clock.h"
#include "win32/machine.h"
#include "win32/memory.h"
#include "win32/message.h"

namespace engine_testing {

using Bytes = std::vector<BYTE>;

struct DriverRequest {
  DWORD oid;  // as sent: set-form for sets
  Bytes data;
  DWORD time;
};

class FakeDriver : public CDeviceIo {
 public:
  HANDLE Open(const char* path) override {
    lastPath = path;
    if (!present || (!answersTo.empty() && answersTo.count(path) == 0)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    ++opens;
    return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x4000));
  }
  BOOL Request(HANDLE, DWORD oid, LPVOID data, DWORD length, LPDWORD returned) override {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    log.push_back({oid, bytes ? Bytes(bytes, bytes + length) : Bytes(), GetTickCount()});
    auto refusal = refuse.find(oid);
    if (refusal != refuse.end() && refusal->second != 0) {
      if (refusal->second > 0) --refusal->second;
      SetLastError(ERROR_GEN_FAILURE);
      return FALSE;
    }
    if (oid & NDIS_OID_SET_BIT) {
      *returned = length;
      return TRUE;
    }
    auto answer = answers.find(oid);
    if (answer == answers.end()) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    const DWORD needed = static_cast<DWORD>(answer->second.size());
    if (length < needed && tooSmall != TooSmall::kCut) {
      *returned = tooSmall == TooSmall::kRefuseNamingSize ? needed : 0;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    DWORD size = std::min<DWORD>(length, needed);
    std::memcpy(data, answer->second.data(), size);
    *returned = size;
    return TRUE;
  }
  void Close(HANDLE) override { ++closes; }

  void AnswerWord(DWORD oid, ULONG value) {
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    answers[oid] = bytes;
  }
  // The OIDs of the requests from `from` on, in order.
  std::vector<DWORD> Oids(size_t from = 0) const {
    std::vector<DWORD> oids;
    for (size_t i = from; i < log.size(); ++i) oids.push_back(log[i].oid);
    return oids;
  }
  std::vector<DriverRequest> Requests(DWORD oid) const {
    std::vector<DriverRequest> found;
    for (const DriverRequest& request : log) {
      if (request.oid == oid) found.push_back(request);
    }
    return found;
  }

  // What an answer larger than the caller's buffer gets: cut to the buffer, or refused as too small
  // with or without the size it needs.
  enum class TooSmall { kCut, kRefuseNamingSize, kRefuse } tooSmall = TooSmall::kCut;
  bool present = true;
  std::map<std::string, int> answersTo;   // when not empty: the only paths that open
  std::map<DWORD, int> refuse;            // OID as sent -> refusals left (-1: every request)
  std::map<DWORD, Bytes> answers;         // query OID -> answer
  std::vector<DriverRequest> log;
  std::string lastPath;
  int opens = 0, closes = 0;
};

inline Bytes WordBytes(ULONG value) {
  Bytes bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-engine-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    WriteSettings({{"os", "xp"}});
    zx::machine::UseRoot(root_);
    zx::clock::UseVirtual(1000000);
    previous_ = SetDeviceIo(&driver_);
    DevicePath = "\\\\.\\{TEST}";
    DriverNdisVersion = 0x0501;
    PhyMode = 0;
    blocks_ = zx::memory::LiveBlocks();
  }
  void TearDown() override {
    DrainRetryQueue();
    CommandQueue.clear();
    ScanPending = FALSE;
    FreeBssidListBuffer();
    SetDeviceIo(previous_);
    zx::clock::UseReal();
    std::filesystem::remove_all(root_);
  }

  void WriteSettings(const std::map<std::string, std::string>& values) {
    zx::machine::Settings settings;
    for (const auto& [key, value] : values) settings.Set(key, value);
    settings.Save(root_ / "machine.ini");
    zx::machine::Reload();
  }

  // Runs the thread's loop for ms of virtual time, 10 ms a step, dispatching what falls due.
  static void RunFor(DWORD ms) {
    for (DWORD elapsed = 0; elapsed <= ms; elapsed += 10) {
      MSG msg;
      while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      if (elapsed < ms) zx::clock::Advance(10);
    }
  }

  size_t LeakedBlocks() const { return zx::memory::LiveBlocks() - blocks_; }

  FakeDriver driver_;
  CDeviceIo* previous_ = nullptr;
  std::filesystem::path root_;
  size_t blocks_ = 0;
};

}  // namespace engine_testing
