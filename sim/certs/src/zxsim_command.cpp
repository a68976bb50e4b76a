// zxsim cert: lists, adds and removes certificates of the machine's stores.
#include "sim/certs/zxsim.h"

#include <stdexcept>

#include "sim/certs/stores.h"

namespace sim::certs {
namespace {

[[noreturn]] void Bad(const std::string& message) { throw std::invalid_argument(message); }

int ListCommand(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() > 1) Bad("cert list takes at most one store (MY or ROOT)");
  std::string store = args.empty() ? "" : StoreName(args[0]);
  std::vector<Listed> listed = List(store);
  for (const Listed& l : listed) out << Describe(l) << "\n";
  if (listed.empty()) out << (store.empty() ? "MY and ROOT hold" : store + " holds") << " no certificates\n";
  return 0;
}

int AddCommand(const std::vector<std::string>& args, std::ostream& out) {
  std::vector<std::string> positional;
  AddOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--friendly-name") {
      if (i + 1 >= args.size()) Bad("--friendly-name needs a text");
      options.friendly_name = args[++i];
    } else if (args[i] == "--private-key") {
      options.private_key = true;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      Bad("unknown option " + args[i]);
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) Bad("cert add MY|ROOT FILE [--friendly-name TEXT] [--private-key]");
  Listed added = Add(positional[0], positional[1], options);
  out << "added " << Describe(added) << "\n";
  return 0;
}

int RemoveCommand(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 2) Bad("cert remove MY|ROOT SHA1|STEM");
  std::vector<Listed> removed = Remove(args[0], args[1]);
  for (const Listed& l : removed) out << "removed " << Describe(l) << "\n";
  return 0;
}

}  // namespace

int Command(const std::vector<std::string>& args, std::ostream& out) {
  if (args.empty()) Bad("cert needs list, add or remove");
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "list") return ListCommand(rest, out);
  if (args[0] == "add") return AddCommand(rest, out);
  if (args[0] == "remove") return RemoveCommand(rest, out);
  Bad("cert needs list, add or remove, not '" + args[0] + "'");
}

}  // namespace sim::certs
