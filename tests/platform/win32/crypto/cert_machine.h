// A machine in a temporary folder whose certificate stores come from a small scenario: a root CA in
// ROOT, and in MY a certificate without a subject common name, two identical ones, one that expires
// just before midnight UTC and one with non-ASCII names.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "sim/certs/setup.h"
#include "sim/machine_setup.h"
#include "sim/scenario.h"
#include "win32/machine.h"

namespace cert_testing {

inline const char* const kScenario = R"(
[machine]
os = xp
user_lcid = 1033

[cert.root]
store = ROOT
subject_cn = "Test Root CA"
rdn.O = "Zenoba Test"
not_after = 2055-12-31T23:59:59Z

[cert.nocn]
store = MY
issuer = root
rdn.O = "No Name Ltd"
rdn.OU = "Devices"
private_key = yes

[cert.twin-a]
store = MY
subject_cn = "twin"
issuer = root
friendly_name = "Twin A"

[cert.twin-b]
store = MY
subject_cn = "twin"
issuer = root
friendly_name = "Twin B"

[cert.midnight]
store = MY
subject_cn = "bob"
issuer = root
not_after = 2026-06-30T23:30:00Z
private_key = yes

[cert.intl]
store = MY
subject_cn = "Zoë 王"
issuer = root
friendly_name = "Zoë's 證書"

[cert.server]
store = none
subject_cn = "radius.example"
issuer = root
)";

class CertMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("zx-certs-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string text = ScenarioText();
    zx::sim::InitMachine(root_, text, "certs.ini");
    scenario_ = zx::scenario::Parse(text, "certs.ini");
    sim::certs::SetUpMachine(scenario_);
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }
  virtual std::string ScenarioText() const { return kScenario; }
  std::filesystem::path Store(const char* name) const { return root_ / "certs" / name; }

  std::filesystem::path root_;
  zx::scenario::Scenario scenario_;
};

}  // namespace cert_testing
