// zxsim cert list|add|remove and the API behind it, on certificates made here with the openssl command,
// checked against openssl's own view of them and against what the platform's store calls enumerate.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/certs/stores.h"
#include "sim/machine_setup.h"
#include "win32/crypto.h"
#include "win32/text.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string out;  // stdout and stderr together
};

Result Shell(const std::string& command) {
  Result r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int status = ::pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the platform's store calls show of one certificate.
struct Seen {
  std::optional<std::u16string> friendly_name;
  bool private_key = false;
};

std::string HexOf(const BYTE* bytes, DWORD size) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (DWORD i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Every certificate of a store by its SHA-1 (hex), enumerated with CertEnumCertificatesInStore.
std::map<std::string, Seen> Enumerate(const char* store) {
  std::map<std::string, Seen> seen;
  HCERTSTORE handle = CertOpenSystemStoreA(0, store);
  EXPECT_NE(handle, nullptr) << store;
  if (!handle) return seen;
  for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(handle, nullptr); c; c = CertEnumCertificatesInStore(handle, c)) {
    BYTE hash[20];
    DWORD size = sizeof hash;
    EXPECT_TRUE(CertGetCertificateContextProperty(c, CERT_SHA1_HASH_PROP_ID, hash, &size));
    Seen s;
    char16_t name[256];
    DWORD name_size = sizeof name;
    if (CertGetCertificateContextProperty(c, CERT_FRIENDLY_NAME_PROP_ID, name, &name_size))
      s.friendly_name = std::u16string(name, name_size / sizeof(char16_t) - 1);
    DWORD info_size = 0;
    s.private_key = CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &info_size) != FALSE;
    seen[HexOf(hash, size)] = s;
  }
  CertCloseStore(handle, 0);
  return seen;
}

class CertStoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("openssl version").code != 0) GTEST_SKIP() << "openssl command not found";
    dir_ = fs::temp_directory_path() / ("zx-certstores-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    zx::sim::InitMachine(dir_ / "machine", kScenario, "certs.ini");
    MakeCertificates();
  }
  void TearDown() override {
    std::error_code error;
    if (!dir_.empty()) fs::remove_all(dir_, error);
  }

  // A CA (PEM) and a leaf it signed (DER) whose subject is not ASCII.
  void MakeCertificates() {
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
    const std::string at = "cd " + Quote(dir_) + " && ";
    ASSERT_EQ(Shell(at + "openssl req -x509" + ec + " -keyout ca.key -subj '/O=Zenoba/CN=Zenoba Test CA' -days 3650 -out ca.pem").code, 0);
    ASSERT_EQ(Shell(at + "openssl req -utf8" + ec + " -keyout leaf.key -subj '/CN=Zoë 王' -out leaf.csr").code, 0);
    ASSERT_EQ(Shell(at + "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -set_serial 7 -days 90 -outform der -out leaf.der").code, 0);
  }

  Result Zxsim(const std::string& args) const {
    return Shell("ZX_MACHINE=" + Quote(dir_ / "machine") + " '" ZX_ZXSIM "' " + args);
  }

  // What openssl says of a certificate file: its SHA-1 fingerprint (no colons) and its end date.
  std::string Fingerprint(const std::string& file, const char* form) const {
    Result r = Shell("openssl x509 -inform " + std::string(form) + " -noout -fingerprint -sha1 -in " + Quote(dir_ / file));
    std::string hex = r.out.substr(r.out.find('=') + 1);
    hex.erase(std::remove_if(hex.begin(), hex.end(), [](char c) { return c == ':' || c == '\n'; }), hex.end());
    return hex;
  }
  std::string NotAfter(const std::string& file, const char* form) const {
    Result r = Shell("openssl x509 -inform " + std::string(form) + " -noout -enddate -dateopt iso_8601 -in " + Quote(dir_ / file));
    std::string date = r.out.substr(r.out.find('=') + 1, 20);  // "2027-01-15 07:17:52Z"
    std::replace(date.begin(), date.end(), ' ', 'T');
    return date;
  }

  // Every file of both stores with its bytes.
  std::map<std::string, std::string> StoreFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(dir_ / "machine" / "certs"))
      if (item.is_regular_file()) files[fs::relative(item.path(), dir_ / "machine").string()] = ReadFile(item.path());
    return files;
  }

  static constexpr const char* kScenario = R"(
[cert.root]
store = ROOT
subject_cn = "Scenario Root"
)";
  fs::path dir_;
};

TEST_F(CertStoresTest, AddedCertificatesAreListedAndEnumeratedUntilRemoved) {
  struct Case {
    const char* store;
    const char* file;
    const char* form;
    std::string options;
    std::string stem;
    std::string line;  // the listing after the stem, up to the hash
    std::optional<std::u16string> friendly_name;
    bool private_key;
  };
  const Case cases[] = {
      {"MY", "leaf.der", "der", "--friendly-name 'Zoë'\\''s key' --private-key", "001-leaf",
       "subject \"Zoë 王\", issuer \"Zenoba Test CA\", not after " + NotAfter("leaf.der", "der") +
           ", friendly name \"Zoë's key\", private key yes",
       u"Zoë's key", true},
      {"root", "ca.pem", "pem", "", "002-ca",
       "subject \"Zenoba Test CA\", issuer \"Zenoba Test CA\", not after " + NotAfter("ca.pem", "pem") +
           ", friendly name (none), private key no",
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string store = c.store == std::string("MY") ? "MY" : "ROOT";
    std::string sha1 = Fingerprint(c.file, c.form);
    ASSERT_EQ(sha1.size(), 40u);
    Result added = Zxsim(std::string("cert add ") + c.store + " " + Quote(dir_ / c.file) + " " + c.options);
    ASSERT_EQ(added.code, 0) << added.out;
    std::string line = store + "/" + c.stem + ": " + c.line + ", sha1 " + sha1 + "\n";
    EXPECT_EQ(added.out, "added " + line);
    Result listed = Zxsim("cert list " + store);
    ASSERT_EQ(listed.code, 0) << listed.out;
    EXPECT_NE(listed.out.find(line), std::string::npos) << listed.out;
    EXPECT_TRUE(fs::exists(dir_ / "machine" / "certs" / store / (c.stem + "." + c.form)));

    std::map<std::string, Seen> seen = Enumerate(store.c_str());
    ASSERT_EQ(seen.count(sha1), 1u);
    EXPECT_EQ(seen[sha1].friendly_name, c.friendly_name);
    EXPECT_EQ(seen[sha1].private_key, c.private_key);
  }
  EXPECT_NE(Zxsim("cert list").out.find("ROOT/001-root: subject \"Scenario Root\""), std::string::npos)
      << "the scenario's certificate is listed too";

  // By the hash as openssl prints it (colons, any case), and by the file's stem.
  std::string leaf = Fingerprint("leaf.der", "der");
  std::string printed;
  for (size_t i = 0; i < leaf.size(); i += 2) printed += (i ? ":" : "") + leaf.substr(i, 2);
  for (char& ch : printed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  Result removed = Zxsim("cert remove my " + printed);
  ASSERT_EQ(removed.code, 0) << removed.out;
  EXPECT_EQ(removed.out.rfind("removed MY/001-leaf: subject", 0), 0u) << removed.out;
  ASSERT_EQ(Zxsim("cert remove ROOT 002-CA").code, 0);
  EXPECT_EQ(Zxsim("cert list MY").out, "MY holds no certificates\n");
  EXPECT_EQ(Enumerate("MY").size(), 0u);
  EXPECT_EQ(Enumerate("ROOT").count(Fingerprint("ca.pem", "pem")), 0u);
  EXPECT_EQ(Enumerate("ROOT").size(), 1u) << "the scenario's root stays";
  for (const char* gone : {"MY/001-leaf.der", "MY/001-leaf.properties", "ROOT/002-ca.pem", "ROOT/002-ca.properties"})
    EXPECT_FALSE(fs::exists(dir_ / "machine" / "certs" / gone)) << gone;
}

TEST_F(CertStoresTest, RefusedRequestsSayWhyAndChangeNothing) {
  ASSERT_EQ(Zxsim("cert add MY " + Quote(dir_ / "leaf.der")).code, 0);
  std::ofstream(dir_ / "garbage.der", std::ios::binary) << "this is not a certificate";
  std::ofstream(dir_ / "empty.pem", std::ios::binary);
  std::ofstream(dir_ / "two.pem", std::ios::binary) << ReadFile(dir_ / "ca.pem") << ReadFile(dir_ / "ca.pem");
  std::ofstream(dir_ / "trailing.der", std::ios::binary) << ReadFile(dir_ / "leaf.der") << '\0';
  std::ofstream(dir_ / "broken.pem", std::ios::binary) << ReadFile(dir_ / "ca.pem").substr(0, 200);

  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"cert add MY " + Quote(dir_ / "garbage.der"), "garbage.der is not an X.509 certificate (DER or PEM); nothing added"},
      {"cert add MY " + Quote(dir_ / "empty.pem"), "empty.pem is empty; nothing added"},
      {"cert add MY " + Quote(dir_ / "two.pem"), "two.pem holds more than one certificate; nothing added"},
      {"cert add MY " + Quote(dir_ / "trailing.der"), "trailing.der has bytes after its certificate; nothing added"},
      {"cert add ROOT " + Quote(dir_ / "broken.pem"), "broken.pem is not a PEM certificate; nothing added"},
      {"cert add MY " + Quote(dir_ / "missing.der"), "missing.der: no such file"},
      {"cert add MY " + Quote(dir_ / "leaf.der"), "MY already holds this certificate as 001-leaf; nothing added"},
      {"cert add CA " + Quote(dir_ / "ca.pem"), "'CA' is not a certificate store (MY or ROOT)"},
      {"cert add ../MY " + Quote(dir_ / "ca.pem"), "'../MY' is not a certificate store (MY or ROOT)"},
      {"cert list TRUST", "'TRUST' is not a certificate store (MY or ROOT)"},
      {"cert remove ROOT 001-leaf", "no certificate \"001-leaf\" in ROOT"},
      {"cert remove MY " + std::string(40, 'A'), "no certificate \"" + std::string(40, 'A') + "\" in MY"},
      {"cert remove MY ../../registry", "no certificate \"../../registry\" in MY"},
      {"cert add MY " + Quote(dir_ / "ca.pem") + " --trusted", "unknown option --trusted"},
      {"cert add MY", "cert add MY|ROOT FILE"},
      {"cert", "cert needs list, add or remove"},
  };
  const std::map<std::string, std::string> before = StoreFiles();
  for (const auto& c : cases) {
    Result r = Zxsim(c.args);
    EXPECT_NE(r.code, 0) << c.args;
    EXPECT_NE(r.out.find("zxsim: "), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(StoreFiles(), before) << c.args;
  }
}

// Friendly names and file names survive the round trip to the platform.
TEST_F(CertStoresTest, NamesSurviveRoundTrip) {
  // A friendly name with the characters the properties file escapes, from a file name that is not plain.
  fs::copy_file(dir_ / "leaf.der", dir_ / "my leaf;$(x).der");
  const std::string name = "  two lines\\\nZoë\r";
  sim::certs::Listed added = sim::certs::Add("my", (dir_ / "my leaf;$(x).der").string(), {name, false});
  EXPECT_EQ(added.stem, "001-my_leaf___x_");
  EXPECT_EQ(added.friendly_name, name);
  std::map<std::string, Seen> seen = Enumerate("MY");
  ASSERT_EQ(seen.count(added.sha1), 1u);
  EXPECT_EQ(seen[added.sha1].friendly_name, zx::text::Utf8ToUtf16(name));
  EXPECT_FALSE(seen[added.sha1].private_key);

  // New files number after the largest number in the store, whatever made them.
  std::ofstream(dir_ / "machine" / "certs" / "ROOT" / "041-by-hand.der", std::ios::binary) << "damaged";
  sim::certs::Listed ca = sim::certs::Add("ROOT", (dir_ / "ca.pem").string());
  EXPECT_EQ(ca.stem, "042-ca");
  std::vector<sim::certs::Listed> root = sim::certs::List("ROOT");
  ASSERT_EQ(root.size(), 3u);
  EXPECT_EQ(root[0].stem, "001-root");
  EXPECT_FALSE(root[1].parsed) << "a damaged file is listed as such";
  EXPECT_EQ(sim::certs::Describe(root[1]), "ROOT/041-by-hand: 041-by-hand.der is not a certificate (the store leaves it out)");
  EXPECT_EQ(root[2].sha1, ca.sha1);
  EXPECT_EQ(Enumerate("ROOT").size(), 2u) << "the platform leaves the damaged file out as well";
  EXPECT_EQ(sim::certs::Remove("ROOT", "041-by-hand").size(), 1u) << "a damaged file can be removed by its stem";
}

}  // namespace
