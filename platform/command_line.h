#pragma once

// Command-line manners shared by every program of the project: `--help`,
// `--version`, and a refusal with a usage line (exit code 2) for anything the
// program does not know. Parsing happens before any window system is touched,
// so `--help` and `--version` work on a machine without a display.
//
//   command_line::Program program;
//   program.name = "tesvane";
//   program.options = {{"simulate", command_line::Value::Optional, "SCENARIO", "Run on ..."}};
//   program.qtProgram = true;
//   const command_line::Outcome outcome = command_line::Parse(program, argc, argv);
//   if (!outcome.arguments) return outcome.exitCode;   // help, version or refusal
//   if (outcome.arguments->IsSet("simulate")) ...

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace command_line {

// Whether an option takes a value: none (`--flag`), always (`--name VALUE` or
// `--name=VALUE`), or optionally (`--name` alone, or `--name=VALUE` only).
enum class Value { None, Required, Optional };

struct Option {
  std::string name;  // long name without the dashes: "simulate"
  Value value = Value::None;
  std::string valueName;  // shown in the help: "SCENARIO"
  std::string description;
};

struct Program {
  std::string name;     // the binary's name, shown in usage and version lines
  std::string summary;  // one or two sentences under the usage line
  std::vector<Option> options;
  // Positional arguments as shown in the usage line ("FILE..."); empty when
  // the program takes none, and then any positional argument is refused.
  std::string positionals;
  std::string epilog;  // more help text after the option list (may be empty)
  // A Qt window program: Qt's own options (-platform, -style, ...) pass
  // through untouched, for QApplication to take from argv afterwards.
  bool qtProgram = false;
};

// What the command line asked for, once parsed.
class Arguments {
 public:
  bool IsSet(const std::string& name) const;
  // The last value given to the option; "" for an optional value left out;
  // nullopt when the option is absent.
  std::optional<std::string> ValueOf(const std::string& name) const;
  // Every value given to a repeatable option, in order.
  std::vector<std::string> ValuesOf(const std::string& name) const;
  const std::vector<std::string>& Positionals() const { return positionals_; }

 private:
  friend struct Parser;
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> positionals_;
};

struct Outcome {
  // Set when the program should run with these arguments; otherwise it ends
  // at once with exitCode: 0 after `--help` or `--version`, 2 after a refusal.
  std::optional<Arguments> arguments;
  int exitCode = 0;
};

// Parses argv (argv[0] is the program's path). Help and version go to `out`;
// a refusal ("tesvane: unknown option '--x'", the usage line and a hint) goes
// to `error`.
Outcome Parse(const Program& program, int argc, const char* const* argv, std::FILE* out = stdout,
              std::FILE* error = stderr);

// The usage line, "Usage: tesvane [OPTIONS]".
std::string UsageLine(const Program& program);

// The whole `--help` text.
std::string HelpText(const Program& program);

// Prints a refusal found after parsing (an unknown scenario, a missing
// argument) the same way as a parse error, and returns exit code 2.
int Refuse(const Program& program, const std::string& message, std::FILE* error = stderr);

// The project's version, "1.0".
const char* Version();

}  // namespace command_line
