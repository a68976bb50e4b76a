// What tests and tools see of the 802.1X supplicant library beside its Ac interface (win32/aegis.h).
//
// The library runs in the calling process against the process's machine: its adapters come from the
// machine's drivers and its scenario, its verdicts authorise the simulated adapters' ports, and every
// call is logged in <root>/log/supplicant.log (the README describes the lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zx::supplicant {

// Runs what is due of the authentication sessions and the adapter watch now. The library does this
// from a windowless timer on the thread that started authentication, so a program's message loop (or
// the lock-step test driver) drives it; a test without a message loop calls Pump after moving time.
void Pump();

// Contexts handed out and not yet released: of one kind (1 adapter, 2 iterator, 3 credentials query,
// 4 global, 5 status) or, with kind 0, all of them.
size_t LiveContexts(int kind = 0);

// The SHA-1 hash the machine's certificate stores give the certificate [cert.ID] of the scenario (the
// hash a program passes as the server or client certificate).
std::vector<std::uint8_t> CertificateHash(const std::string& cert_id);

// <root>/log/supplicant.log of this process's machine.
std::filesystem::path LogFile();

// The library's name of a status number ("AcStatusSuccess"), "?AcStatusEnum?" for an unused number
// from 1 to 84, "?" outside.
const char* StatusName(int number);

}  // namespace zx::supplicant
