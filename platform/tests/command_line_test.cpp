/*
 * Tests command_line::Parse by running it on a fixed argv while both of its streams are captured
 * in memory. Each test then checks the returned Outcome's arguments, its exit code and the exact
 * text written. Two program descriptions drive the cases. The window program is a Qt program with
 * one optional-value option. The tool has a required-value option, a flag and a positional.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using command_line::Value;

// Everything a program writes to one stream, captured in memory.
class Capture {
 public:
  // buffer_ and size_ are declared before file_, so their default values are set before
  // open_memstream receives their addresses and starts updating them.
  Capture() : file_(open_memstream(&buffer_, &size_)) {}
  ~Capture() {
    // Closing comes first because it flushes and finalises buffer_, which stays the caller's to
    // free afterwards.
    std::fclose(file_);
    std::free(buffer_);
  }
  // A copy would close the same stream and free the same buffer a second time.
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::FILE* file() { return file_; }
  std::string text() {
    // The stream only updates buffer_ and size_ on a flush, so without it text() could miss the
    // latest output; size_ excludes the terminating null.
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

struct ParseResult {
  command_line::Outcome outcome;
  std::string out;
  std::string error;
};

ParseResult Parse(const command_line::Program& program, std::vector<const char*> arguments) {
  // Puts a program path in argv[0], so each test lists only the arguments that follow it.
  arguments.insert(arguments.begin(), "/usr/bin/program");
  Capture out, error;
  command_line::Outcome outcome = command_line::Parse(program, static_cast<int>(arguments.size()),
                                                      arguments.data(), out.file(), error.file());
  // Both texts are read here, before the captures close when the function returns.
  return {std::move(outcome), out.text(), error.text()};
}

command_line::Program WindowProgram() {
  command_line::Program program;
  program.name = "window";
  program.summary = "A window program.";
  program.options = {{"simulate", Value::Optional, "SCENARIO", "Simulate."}};
  // qtProgram lets Qt's own options, such as -platform with its value, through untouched; the tool
  // without it refuses them.
  program.qtProgram = true;
  return program;
}

command_line::Program ToolProgram() {
  command_line::Program program;
  program.name = "tool";
  program.options = {{"firmware", Value::Required, "FILE", "An image."},
                     {"quiet", Value::None, "", "Say less."}};
  // The positional text appears in the usage line ("Usage: tool [OPTIONS] OUTPUT") and lets the
  // tool accept plain arguments; the window program, without one, refuses them.
  program.positionals = "OUTPUT";
  return program;
}

TEST(CommandLine, OptionalValueIsEmptyWhenLeftOutAndNeverTakesTheNextArgument) {
  const ParseResult bare = Parse(WindowProgram(), {"--simulate"});
  ASSERT_TRUE(bare.outcome.arguments);
  EXPECT_EQ(bare.outcome.arguments->ValueOf("simulate"), "");

  const ParseResult given = Parse(WindowProgram(), {"--simulate=ps3"});
  ASSERT_TRUE(given.outcome.arguments);
  EXPECT_EQ(given.outcome.arguments->ValueOf("simulate"), "ps3");

  // "ps3" after a bare --simulate is a stray argument, which this program refuses.
  const ParseResult stray = Parse(WindowProgram(), {"--simulate", "ps3"});
  EXPECT_FALSE(stray.outcome.arguments);
  EXPECT_EQ(stray.outcome.exitCode, 2);
  EXPECT_EQ(stray.error,
            "window: unexpected argument 'ps3'\nUsage: window [OPTIONS]\n"
            "Try 'window --help' for more information.\n");

  // With no --simulate, ValueOf tests false, whereas a bare --simulate gives an empty but present
  // value.
  const ParseResult absent = Parse(WindowProgram(), {});
  ASSERT_TRUE(absent.outcome.arguments);
  EXPECT_FALSE(absent.outcome.arguments->ValueOf("simulate"));
}

TEST(CommandLine, QtOptionsPassThroughWithTheirValuesOnlyForQtPrograms) {
  const ParseResult window =
      Parse(WindowProgram(), {"-platform", "offscreen", "-style=fusion", "--simulate", "-reverse"});
  ASSERT_TRUE(window.outcome.arguments) << window.error;
  EXPECT_EQ(window.outcome.arguments->ValueOf("simulate"), "");
  EXPECT_TRUE(window.outcome.arguments->Positionals().empty());

  const ParseResult tool = Parse(ToolProgram(), {"--platform", "offscreen"});
  EXPECT_FALSE(tool.outcome.arguments);
  EXPECT_EQ(tool.outcome.exitCode, 2);
  // The same option written with two dashes is just an unknown option to a non-Qt program.
  EXPECT_EQ(tool.error.substr(0, tool.error.find('\n')), "tool: unknown option '--platform'");
}

TEST(CommandLine, RepeatedValuesKeepTheirOrderAndPositionalsFollowTheProgram) {
  // "out" comes between options, and everything after "--" is positional, so the second
  // "--firmware" is positional rather than a missing value.
  const ParseResult run = Parse(ToolProgram(), {"--firmware", "a.bin", "out", "--firmware=b.bin",
                                                "--quiet", "--", "--firmware"});
  ASSERT_TRUE(run.outcome.arguments) << run.error;
  EXPECT_EQ(run.outcome.arguments->ValuesOf("firmware"),
            (std::vector<std::string>{"a.bin", "b.bin"}));
  // ValueOf gives the last of the repeated values.
  EXPECT_EQ(run.outcome.arguments->ValueOf("firmware"), "b.bin");
  EXPECT_TRUE(run.outcome.arguments->IsSet("quiet"));
  EXPECT_EQ(run.outcome.arguments->Positionals(), (std::vector<std::string>{"out", "--firmware"}));
}

TEST(CommandLine, RefusalsNameTheArgumentAndEndWithCodeTwo) {
  struct Case {
    std::vector<const char*> arguments;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"--bogus"}, "tool: unknown option '--bogus'"},
      {{"--firmware"}, "tool: missing value after '--firmware'"},
      {{"--quiet=yes"}, "tool: unexpected value after '--quiet'"},
      {{"-x"}, "tool: unknown option '-x'"},
  };
  for (const Case& test : cases) {
    const ParseResult run = Parse(ToolProgram(), test.arguments);
    EXPECT_FALSE(run.outcome.arguments) << test.firstLine;
    EXPECT_EQ(run.outcome.exitCode, 2) << test.firstLine;
    EXPECT_EQ(run.out, "") << test.firstLine;
    // Every refusal prints three lines: the error naming the argument, the usage line, and the
    // hint.
    EXPECT_EQ(run.error, test.firstLine +
                             "\nUsage: tool [OPTIONS] OUTPUT\n"
                             "Try 'tool --help' for more information.\n");
  }
}

TEST(CommandLine, HelpAndVersionEndAtOnceOnStandardOutput) {
  // -h ends parsing even after a valid option; it exits with 0 and writes only to standard output.
  const ParseResult help = Parse(WindowProgram(), {"--simulate=x", "-h"});
  EXPECT_FALSE(help.outcome.arguments);
  EXPECT_EQ(help.outcome.exitCode, 0);
  EXPECT_EQ(help.error, "");
  EXPECT_EQ(help.out.substr(0, help.out.find('\n')), "Usage: window [OPTIONS]");
  EXPECT_NE(help.out.find("  --simulate[=SCENARIO]  Simulate.\n"), std::string::npos) << help.out;
  // Help for a Qt program also lists the Qt options it lets through.
  EXPECT_NE(help.out.find("-platform"), std::string::npos);

  const ParseResult version = Parse(ToolProgram(), {"--version"});
  EXPECT_FALSE(version.outcome.arguments);
  EXPECT_EQ(version.outcome.exitCode, 0);
  EXPECT_EQ(version.out, std::string("tool ") + command_line::Version() + "\n");
  EXPECT_NE(std::string(command_line::Version()), "");
}

}  // namespace
