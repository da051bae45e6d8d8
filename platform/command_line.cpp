/*
 * Parses argv with QCommandLineParser into an Arguments map for one Program. Parse hands
 * everything to Parser::Run, which registers --help, --version, the program's own options and, for
 * a Qt program, Qt's own options. It first rewrites bare optional-value options so the parser
 * never takes the next argument as their value. A parse error or an unexpected positional goes
 * through Refuse and gives exit code 2. Help and version are printed and give 0; otherwise
 * positionals and the values of each option that was set are collected. UsageLine and HelpText
 * build the texts from the same Program.
 */
#include "platform/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/version.h"

namespace command_line {

namespace {

// Options that QGuiApplication, QApplication and the xcb platform take from
// the command line themselves, with whether they take a value. They are
// accepted here and left in argv for QApplication.
struct QtOption {
  const char* name;
  bool takesValue;
};
// Registered only for a Qt program, so the parse does not fail on them; an entry with a value also
// takes the next argument, so "-platform NAME" never turns NAME into a positional.
constexpr QtOption kQtOptions[] = {
    {"platform", true},      {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},
    {"qmljsdebugger", true}, {"qwindowgeometry", true},
    {"geometry", true},      {"qwindowicon", true},
    {"icon", true},          {"qwindowtitle", true},
    {"title", true},         {"session", true},
    {"display", true},       {"name", true},
    {"style", true},         {"stylesheet", true},
    {"reverse", false},      {"widgetcount", false},
    {"nograb", false},       {"dograb", false},
    {"sync", false},
};

// QString::fromStdString reads the bytes as UTF-8.
QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}

// "--simulate" with an optional value and nothing after the name becomes
// "--simulate=", so the parser never takes the next argument as its value.
QStringList ArgumentList(const Program& program, int argc, const char* const* argv) {
  QStringList arguments;
  bool optionsEnded = false;
  // Index 0 is the program path and is copied untouched; after a "--" no later argument is
  // rewritten either.
  for (int i = 0; i < argc; ++i) {
    QString argument = QString::fromLocal8Bit(argv[i]);
    if (i > 0 && !optionsEnded) {
      if (argument == QLatin1String("--")) optionsEnded = true;
      for (const Option& option : program.options) {
        if (option.value != Value::Optional) continue;
        if (argument == QLatin1String("--") + ToQt(option.name) ||
            (program.qtProgram && argument == QLatin1String("-") + ToQt(option.name))) {
          // For example, "--simulate" becomes "--simulate=", which the parser reads as an empty
          // value, while "--simulate=x" is left as it is.
          argument += QLatin1Char('=');
        }
      }
    }
    arguments.append(argument);
  }
  return arguments;
}

// The argument as the user typed it for an unknown option name, for the
// refusal message ("--bogus" rather than the parser's "bogus").
std::string AsTyped(const std::string& name, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Everything from the first '=' is dropped, so "-bogus=1" compares as "-bogus".
    const std::string_view withoutValue = argument.substr(0, argument.find('='));
    if (withoutValue == "--" + name || withoutValue == "-" + name) return std::string(withoutValue);
  }
  // Reached when no argument matches, as with a compacted cluster "-xz" reported as "x": a
  // one-letter name gets one dash, giving "-x".
  return (name.size() == 1 ? "-" : "--") + name;
}

}  // namespace

// A friend of Arguments, so it fills values_ and positionals_ directly.
struct Parser {
  static Outcome Run(const Program& program, int argc, const char* const* argv, std::FILE* out,
                     std::FILE* error) {
    QCommandLineParser parser;
    // Options that follow a positional are still options, so "FILE --help" shows the help.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // Qt's own options are single-dash words (-platform); the other programs
    // keep the usual clusters of one-letter options.
    parser.setSingleDashWordOptionMode(program.qtProgram
                                           ? QCommandLineParser::ParseAsLongOptions
                                           : QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    for (const Option& option : program.options) {
      QCommandLineOption qtOption(ToQt(option.name));
      // Value::None gets no value name and so stays a flag; both Required and Optional take a
      // value, and Optional relies on the rewrite in ArgumentList to allow "--name" alone.
      if (option.value != Value::None) {
        qtOption.setValueName(option.valueName.empty() ? QStringLiteral("VALUE")
                                                       : ToQt(option.valueName));
      }
      parser.addOption(qtOption);
    }
    if (program.qtProgram) {
      for (const QtOption& qtOption : kQtOptions) {
        QCommandLineOption passed(QString::fromLatin1(qtOption.name));
        if (qtOption.takesValue) passed.setValueName(QStringLiteral("VALUE"));
        parser.addOption(passed);
      }
    }

    if (!parser.parse(ArgumentList(program, argc, argv))) {
      const QStringList unknown = parser.unknownOptionNames();
      // Unknown names are reported before any other parse error, and only the first of them.
      if (!unknown.isEmpty()) {
        return {std::nullopt, Refuse(program,
                                     "unknown option '" +
                                         AsTyped(unknown.first().toStdString(), argc, argv) + "'",
                                     error)};
      }
      std::string message = parser.errorText().toStdString();
      // Qt's error text is reworded to fit after "name: " in Refuse: a lower-case first letter and
      // no final full stop.
      if (!message.empty()) message[0] = static_cast<char>(std::tolower(message[0]));
      if (message.ends_with('.')) message.pop_back();
      return {std::nullopt, Refuse(program, message, error)};
    }
    // Help wins over version when both are given, and both are answered before positionals are
    // checked, so "--help extra" still prints the help.
    if (parser.isSet(help)) {
      std::fputs(HelpText(program).c_str(), out);
      return {std::nullopt, 0};
    }
    if (parser.isSet(version)) {
      std::fprintf(out, "%s %s\n", program.name.c_str(), Version());
      return {std::nullopt, 0};
    }

    Arguments arguments;
    for (const QString& positional : parser.positionalArguments()) {
      arguments.positionals_.push_back(positional.toStdString());
    }
    // Positionals are refused only when the program declares none; their count is never checked
    // against the usage text.
    if (program.positionals.empty() && !arguments.positionals_.empty()) {
      return {
          std::nullopt,
          Refuse(program, "unexpected argument '" + arguments.positionals_.front() + "'", error)};
    }
    for (const Option& option : program.options) {
      const QString name = ToQt(option.name);
      if (!parser.isSet(name)) continue;
      // operator[] creates the entry, which is what IsSet looks for; a flag stores one empty
      // string however often it is repeated.
      std::vector<std::string>& values = arguments.values_[option.name];
      if (option.value == Value::None) {
        values.emplace_back();
      } else {
        // Every value of a repeated option is kept in command-line order, for ValuesOf.
        for (const QString& value : parser.values(name)) values.push_back(value.toStdString());
      }
    }
    return {std::move(arguments), 0};
  }
};

bool Arguments::IsSet(const std::string& name) const {
  return values_.contains(name);
}

std::optional<std::string> Arguments::ValueOf(const std::string& name) const {
  const auto found = values_.find(name);
  // Nullopt when the option is absent or has no stored value; a flag yields "".
  if (found == values_.end() || found->second.empty()) return std::nullopt;
  return found->second.back();
}

std::vector<std::string> Arguments::ValuesOf(const std::string& name) const {
  const auto found = values_.find(name);
  // Returns a copy of the stored list, or an empty one when the option is absent.
  return found == values_.end() ? std::vector<std::string>{} : found->second;
}

Outcome Parse(const Program& program, int argc, const char* const* argv, std::FILE* out,
              std::FILE* error) {
  return Parser::Run(program, argc, argv, out, error);
}

std::string UsageLine(const Program& program) {
  std::string line = "Usage: " + program.name + " [OPTIONS]";
  // For example, positionals "FILE..." give "Usage: prog [OPTIONS] FILE...".
  if (!program.positionals.empty()) line += " " + program.positionals;
  return line;
}

std::string HelpText(const Program& program) {
  struct Row {
    std::string left;
    std::string description;
  };
  std::vector<Row> rows;
  for (const Option& option : program.options) {
    std::string left = "--" + option.name;
    const std::string valueName = option.valueName.empty() ? "VALUE" : option.valueName;
    if (option.value == Value::Required) left += " " + valueName;
    // An optional value is shown as "[=VALUE]" because it can only be given joined with '='.
    if (option.value == Value::Optional) left += "[=" + valueName + "]";
    rows.push_back({left, option.description});
  }
  // Help and version always come last in the list, after the program's own options.
  rows.push_back({"-h, --help", "Show this help and end."});
  rows.push_back({"--version", "Show the program's version and end."});
  std::size_t width = 0;
  // Descriptions line up two spaces past the longest left column: with "--simulate[=SCENARIO]" (21
  // characters), the "-h, --help" row (10) gets 21 − 10 + 2 = 13 spaces.
  for (const Row& row : rows) width = std::max(width, row.left.size());

  std::string text = UsageLine(program) + "\n";
  if (!program.summary.empty()) text += program.summary + "\n";
  text += "\nOptions:\n";
  for (const Row& row : rows) {
    text +=
        "  " + row.left + std::string(width - row.left.size() + 2, ' ') + row.description + "\n";
  }
  if (program.qtProgram) {
    text += "\nQt's own options (-platform NAME, -style NAME, ...) are accepted too.\n";
  }
  if (!program.epilog.empty()) {
    text += "\n" + program.epilog;
    // The help always ends with a newline, whatever the epilog ends with.
    if (!program.epilog.ends_with('\n')) text += "\n";
  }
  return text;
}

int Refuse(const Program& program, const std::string& message, std::FILE* error) {
  std::fprintf(error, "%s: %s\n%s\nTry '%s --help' for more information.\n", program.name.c_str(),
               message.c_str(), UsageLine(program).c_str(), program.name.c_str());
  // The same code as a parse refusal, so callers can return it as the exit code.
  return 2;
}

const char* Version() {
  return kProjectVersion;
}

}  // namespace command_line
