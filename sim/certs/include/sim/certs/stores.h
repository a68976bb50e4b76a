// The world's hand on the machine's certificate stores (zxsim cert list|add|remove): what a person
// installing or deleting a certificate would do, in the store layout the platform layer reads
// (<root>/certs/MY and <root>/certs/ROOT, "<stem>.der|.cer|.crt|.pem" with "<stem>.properties").
//
// The stores are read here with OpenSSL on their own, not through the platform's store calls, so a
// listing is a second opinion on what the platform sees.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim::certs {

// One certificate file of a store as a person sees it.
struct Listed {
  std::string store;  // "MY" or "ROOT"
  std::string stem;   // the file name without its extension
  std::string file;   // the file name
  bool parsed = false;  // false: the file is not one X.509 certificate (the store leaves it out)
  std::string subject_cn, issuer_cn;  // "" when the name has no common name
  std::string not_after;  // "YYYY-MM-DDTHH:MM:SSZ", as the scenarios write it
  std::optional<std::string> friendly_name;  // UTF-8
  bool private_key = false;
  std::string sha1;  // 40 upper-case hex digits of the SHA-1 of the DER bytes
};

struct AddOptions {
  std::optional<std::string> friendly_name;
  bool private_key = false;
};

// "MY" or "ROOT" for those names in any case; throws std::invalid_argument for anything else.
std::string StoreName(const std::string& name);

// The certificates of one store ("" for MY then ROOT) of the machine this process runs on, in the
// order the platform enumerates them (file names). A store without its folder lists nothing.
std::vector<Listed> List(const std::string& store = "");

// Copies a DER or PEM file holding exactly one certificate into the store, as "<NNN>-<name>.der|.pem"
// (NNN after every number the store's files carry, name from the file's), with its properties file.
// Throws std::invalid_argument for a bad store name, std::runtime_error for a file that cannot be
// read, is not exactly one certificate, or whose certificate the store already holds; nothing is
// changed then.
Listed Add(const std::string& store, const std::string& file, const AddOptions& options = {});

// Removes the certificates whose SHA-1 is `hash_or_stem` (40 hex digits, colons and case ignored), or
// the file of that stem, with their properties files. Throws std::invalid_argument for a bad store
// name and std::runtime_error when nothing matches. Returns what was removed.
std::vector<Listed> Remove(const std::string& store, const std::string& hash_or_stem);

// One line for a person: `MY/001-alice: subject "alice", issuer "Root", not after ..., ...`.
std::string Describe(const Listed& listed);

}  // namespace sim::certs
