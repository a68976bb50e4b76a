// The certificate stores of a machine, made from the scenario's [cert.ID] sections.
//
// Every certificate is generated, and generated the same way every time: its Ed25519 key and serial
// number are derived from what the section says about the certificate (names, validity, issuer), so
// a scenario always yields the same DER bytes and SHA-1 hashes, and two sections that describe the
// same certificate yield identical ones. A section without `issuer` is self-signed (its issuer name is
// `issuer_cn` when given); one with `issuer` is signed with that certificate's key and names its
// subject as issuer (or `issuer_cn` when given). The subject name holds the `rdn.*` attributes in file
// order, then the common name when there is one.
//
// Store layout (read by the platform layer's certificate store calls): <root>/certs/MY and
// <root>/certs/ROOT, one "<NNN>-<id>.der" per certificate in scenario order, and beside it
// "<NNN>-<id>.properties" with `private_key = yes|no` and, when the section has one,
// `friendly_name = <UTF-8 text>` (backslash, line breaks and a leading blank escaped).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace sim::certs {

// Writes the MY and ROOT stores of the machine this process runs on (zx::machine::Root()), replacing
// the certificates they held. Sections with `store = none` are left out (the world keeps them).
// Throws std::runtime_error for a certificate that cannot be made (an unknown rdn.* attribute).
void SetUpMachine(const zx::scenario::Scenario& scenario);

// The DER bytes of the certificate of a [cert.ID] section; throws std::out_of_range for an unknown id.
std::vector<unsigned char> CertificateDer(const zx::scenario::Scenario& scenario, const std::string& id);

}  // namespace sim::certs
