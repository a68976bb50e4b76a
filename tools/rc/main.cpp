// zxrc: compiles a resource script into the C++ tables of zx::rc.
//
//   zxrc [-I folder]... [-D NAME[=VALUE]]... [--name MODULE] [--depfile FILE] -o OUTPUT.cpp SCRIPT.rc
//
// Errors go to standard error as "file:line: error: message"; the exit code is then 1 and no output
// is written (an old output is removed, so the build cannot go on with stale tables).
#include <cstring>
#include <fstream>
#include <iostream>

#include "compiler.h"

namespace {

int Usage() {
  std::cerr << "usage: zxrc [-I folder]... [-D NAME[=VALUE]]... [--name MODULE] [--depfile FILE] [--fixed-texts] "
               "-o OUTPUT.cpp "
               "SCRIPT.rc\n";
  return 2;
}

bool WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  return !ec;
}

// Make's dependency syntax: spaces in paths escaped.
std::string DepPath(const std::filesystem::path& path) {
  std::string out;
  for (char c : std::filesystem::absolute(path).lexically_normal().string()) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  zx::rcc::Options options;
  std::filesystem::path output, depfile, script;
  std::string module_name;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* flag) -> std::string {
      if (arg.size() > std::strlen(flag) && arg.rfind(flag, 0) == 0) return arg.substr(std::strlen(flag));
      if (i + 1 >= argc) return "";
      return argv[++i];
    };
    if (arg.rfind("-I", 0) == 0) {
      options.include_dirs.emplace_back(value("-I"));
    } else if (arg.rfind("-D", 0) == 0) {
      std::string define = value("-D");
      size_t eq = define.find('=');
      options.defines[define.substr(0, eq)] = eq == std::string::npos ? "1" : define.substr(eq + 1);
    } else if (arg == "-o") {
      output = value("-o");
    } else if (arg == "--name") {
      module_name = value("--name");
    } else if (arg == "--depfile") {
      depfile = value("--depfile");
    } else if (arg == "--fixed-texts") {
      options.fixed_texts = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      if (!script.empty()) return Usage();
      script = arg;
    }
  }
  if (script.empty() || output.empty()) return Usage();
  if (module_name.empty()) module_name = script.stem().string();

  std::error_code ignored;
  std::filesystem::remove(output, ignored);
  try {
    zx::rcc::Script compiled = zx::rcc::Compile(script, options);
    if (!WriteFile(output, zx::rcc::EmitCpp(compiled, module_name, script.filename().string()))) {
      std::cerr << output.string() << ": error: cannot write the output\n";
      return 1;
    }
    if (!depfile.empty()) {
      std::string deps = DepPath(output) + ":";
      for (const auto& input : compiled.inputs) deps += " \\\n  " + DepPath(input);
      if (!WriteFile(depfile, deps + "\n")) {
        std::cerr << depfile.string() << ": error: cannot write the dependency file\n";
        return 1;
      }
    }
  } catch (const zx::rcc::CompileError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
