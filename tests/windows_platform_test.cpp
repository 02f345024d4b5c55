// What only the Windows program has to get right: wide paths, names Windows
// keeps for devices, an output held open by the simulator, the language
// server's binary standard input, and the default build's bytes under Wine.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lsp/lsp_documents.h"
#include "lsp/lsp_message.h"
#include "lsp/lsp_session.h"
#include "platform/folder.h"
#include "platform/input_file.h"
#include "platform/program_arguments.h"
#include "tests/sha256.h"
#include "tests/test_support.h"
#include "tests/test_paths.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WindowsPaths, AFolderWithAccentsAndSpacesTakesAndGivesBackTheBytes) {
  test::TempDir tmp;
  // "Nicolò Scenari", named in UTF-8 as the command line hands it over.
  const fs::path folder = tmp.path() / path_from_utf8("Nicol\xC3\xB2 Scenari");
  ASSERT_EQ(folder.filename().wstring(), L"Nicol\u00F2 Scenari");
  fs::create_directory(folder);
  DiskFolder disk(folder);
  const std::string bytes("a\r\nb\n\0\x1A\xFF", 9);  // CR LF, a lone LF, NUL, Ctrl-Z: all kept as they are
  disk.replace("Prova_linea.txt", bytes);
  EXPECT_EQ(read_bytes(folder / "Prova_linea.txt"), bytes);
  EXPECT_EQ(disk.read("Prova_linea.txt"), bytes);
  EXPECT_EQ(fs::file_size(folder / "Prova_linea.txt"), 9u);
}

TEST(WindowsPaths, BackslashesForwardSlashesAndLongPathsNameTheSameFile) {
  test::TempDir tmp;
  const std::string base = tmp.path().string();
  fs::create_directories(tmp.path() / "a" / "b");
  DiskFolder(path_from_utf8(base + "\\a\\b")).replace("x.dat", "12345");
  EXPECT_EQ(DiskFolder(path_from_utf8(base + "/a/b")).read("x.dat"), "12345");
  EXPECT_TRUE(same_file(path_from_utf8(base + "\\a\\b\\x.dat"), path_from_utf8(base + "/a/./b/X.DAT")));

  // Deeper than MAX_PATH (260), named the ordinary way: the program reaches it all the same.
  std::wstring deep = tmp.path().native();
  for (int i = 0; deep.size() < 300; ++i) {
    deep += L"\\" + std::wstring(40, static_cast<wchar_t>(L'a' + i));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << GetLastError();
  }
  DiskFolder(deep).replace("long.dat", "deep");
  EXPECT_EQ(DiskFolder(deep).read("long.dat"), "deep");
  // The standard library cannot remove what lies that deep: taken down here.
  DeleteFileW((L"\\\\?\\" + deep + L"\\long.dat").c_str());
  DeleteFileW((L"\\\\?\\" + deep + L"\\.scenario_builder.lock").c_str());
  for (fs::path at = deep; at != tmp.path(); at = at.parent_path()) RemoveDirectoryW((L"\\\\?\\" + at.native()).c_str());
}

struct ReservedCase {
  const char* name;
  const char* reason;
};

class WindowsReservedNames : public ::testing::TestWithParam<ReservedCase> {};

TEST_P(WindowsReservedNames, AreRefusedForWritingAndReadingWithNothingLeft) {
  test::TempDir tmp;
  DiskFolder disk(tmp.path());
  try {
    disk.replace(GetParam().name, "x");
    FAIL() << "written: " << GetParam().name;
  } catch (const PlatformFailure& failure) {
    const std::string message = failure.what();
    EXPECT_EQ(message.find("cannot write '"), 0u) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
  EXPECT_THROW(read_regular_file(tmp.path() / GetParam().name), PlatformFailure);
  // Nothing at all is left, not even a temporary (the lock file is hidden).
  const auto names = names_in(tmp.path());
  EXPECT_TRUE(names.empty() || names == std::vector<std::string>{".scenario_builder.lock"});
}

INSTANTIATE_TEST_SUITE_P(Devices, WindowsReservedNames,
                         ::testing::Values(ReservedCase{"CON", "device"}, ReservedCase{"nul.txt", "device"},
                                           ReservedCase{"Aux", "device"}, ReservedCase{"COM1.dat", "device"},
                                           ReservedCase{"lpt9", "device"}, ReservedCase{"linea.", "dot or a space"},
                                           ReservedCase{"linea ", "dot or a space"}));

TEST(WindowsReplace, AnOutputHeldOpenBySimulatorKeepsEveryOldFileAndLeavesNoTemporary) {
  test::TempDir tmp;
  DiskFolder disk(tmp.path());
  const auto set = [](const std::string& text) {
    std::vector<FileWrite> files;
    for (const char* name : {"a_linea.dat", "a_1.sim", "a_1.dat"}) {
      files.push_back({name, [text, name](const ByteSink& sink) { sink(text + name); }});
    }
    return files;
  };
  disk.replace_all(set("old "));
  // The simulator reads its files without letting anyone delete or rename them.
  const std::wstring held = (tmp.path() / "a_1.sim").wstring();
  HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string message;
  try {
    disk.replace_all(set("new "));
  } catch (const PlatformFailure& failure) {
    message = failure.what();
  }
  CloseHandle(h);
  EXPECT_NE(message.find("cannot write '"), std::string::npos) << message;
  EXPECT_NE(message.find("a_1.sim"), std::string::npos) << message;
  EXPECT_NE(message.find("sharing violation"), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos);
  EXPECT_EQ(read_bytes(tmp.path() / "a_linea.dat"), "old a_linea.dat");
  EXPECT_EQ(read_bytes(tmp.path() / "a_1.sim"), "old a_1.sim");
  EXPECT_EQ(read_bytes(tmp.path() / "a_1.dat"), "old a_1.dat");
  EXPECT_EQ(names_in(tmp.path()),
            (std::vector<std::string>{".scenario_builder.lock", "a_1.dat", "a_1.sim", "a_linea.dat"}));
  // Once the simulator lets go, the same set goes through.
  disk.replace_all(set("new "));
  EXPECT_EQ(read_bytes(tmp.path() / "a_1.sim"), "new a_1.sim");
}

std::string frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(WindowsLanguageServer, ReadsItsInputAsBytesEvenFromATextModeDescriptor) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 1 << 16));
  // A text-mode descriptor would turn the header's CR LF into LF and stop at Ctrl-Z.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(read_end), _O_RDONLY | _O_TEXT);
  ASSERT_GE(fd, 0);
  const std::string input =
      frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})") +
      frame(R"({"jsonrpc":"2.0","method":"initialized","params":{}})") +
      frame(R"({"jsonrpc":"2.0","id":2,"method":"shutdown","params":null})") +
      frame(R"({"jsonrpc":"2.0","method":"exit","params":null})");
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(write_end, input.data(), static_cast<DWORD>(input.size()), &written, nullptr));
  CloseHandle(write_end);
  std::ostringstream out;
  std::ostringstream log;
  const int status = run_language_server(fd, out, log, "test");
  _close(fd);
  EXPECT_EQ(status, 0) << log.str();
  EXPECT_EQ(log.str(), "");
  const std::string answers = out.str();
  EXPECT_NE(answers.find("\"id\":1"), std::string::npos) << answers;
  EXPECT_NE(answers.find("\"id\":2"), std::string::npos) << answers;
  EXPECT_EQ(answers.rfind("Content-Length: ", 0), 0u) << answers;
}

TEST(WindowsLanguageServer, FileUrisWithDriveLettersAndSharesMapToPathsAndBack) {
  const struct {
    const char* uri;
    const wchar_t* path;
  } cases[] = {
      {"file:///c%3A/Users/Nicol%C3%B2/Scenari/Prova_linea.txt", L"c:\\Users\\Nicol\u00F2\\Scenari\\Prova_linea.txt"},
      {"file:///D%3A/a%20b/Prova_42-.txt", L"D:\\a b\\Prova_42-.txt"},
      {"file://server/share/Prova_linea.txt", L"\\\\server\\share\\Prova_linea.txt"},
  };
  for (const auto& c : cases) {
    const std::optional<fs::path> path = path_of_uri(c.uri);
    ASSERT_TRUE(path.has_value()) << c.uri;
    EXPECT_EQ(path->wstring(), c.path) << c.uri;
    EXPECT_EQ(uri_of_path(*path), c.uri);
  }
}

/// Runs the program in `folder` with no arguments and waits for it.
DWORD run_default_build(const fs::path& exe) {
  std::wstring command = L"\"" + exe.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.wstring().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      exe.parent_path().wstring().c_str(), &startup, &process)) {
    return 0xFFFFFFFF;
  }
  WaitForSingleObject(process.hProcess, 120000);
  DWORD status = 0xFFFFFFFE;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

TEST(WindowsProgram, TheDefaultBuildWritesTheSixFilesByteForByteBesideTheExe) {
  test::TempDir tmp;
  // A folder with a space and an accent, as an author's would be.
  const fs::path bin = tmp.path() / path_from_utf8("Simulatore Citt\xC3\xA0");
  fs::create_directory(bin);
  fs::copy_file(test::program_file(), bin / "scenario_builder.exe");
  ASSERT_EQ(run_default_build(bin / "scenario_builder.exe"), 0u);
  std::ifstream expected(test::expected_build_file());
  std::string line;
  int checked = 0;
  while (std::getline(expected, line) && !(line.empty() || (line[0] == '#' && checked > 0))) {
    if (line[0] == '#') continue;
    std::istringstream fields(line);
    std::string digest;
    std::uintmax_t size = 0;
    std::string name;
    fields >> digest >> size >> name;
    const std::string bytes = read_bytes(bin / name);
    EXPECT_EQ(bytes.size(), size) << name;
    EXPECT_EQ(test::sha256_hex(bytes), digest) << name;
    ++checked;
  }
  EXPECT_EQ(checked, 6);
  // No temporary and no description file is left behind.
  for (const std::string& name : names_in(bin)) {
    EXPECT_EQ(name.find(".scenario_builder-"), std::string::npos) << name;
    EXPECT_EQ(name.find(".txt") != std::string::npos && name.find("_note") == std::string::npos &&
                  name.find("_rallentamenti") == std::string::npos && name.find("_scheda_treno") == std::string::npos,
              false)
        << name;
  }
}

/// What a run of the .exe left: its status and the bytes of its two streams.
struct ExeRun {
  DWORD status = 0xFFFFFFFF;
  std::string out, err;
};

/// Runs the program with `arguments`, standard input read from the file
/// `input` and both outputs written to files in `folder`.
ExeRun run_exe_with_files(const std::wstring& arguments, const fs::path& input, const fs::path& folder) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto open = [&](const fs::path& path, bool write) {
    return CreateFileW(path.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE in = open(input, false);
  HANDLE out = open(folder / "out", true);
  HANDLE err = open(folder / "err", true);
  ExeRun run;
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    const fs::path exe = test::program_file();
    std::wstring command = L"\"" + exe.wstring() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(exe.wstring().c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       folder.wstring().c_str(), &startup, &process)) {
      if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
      GetExitCodeProcess(process.hProcess, &run.status);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  for (HANDLE h : {in, out, err}) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  run.out = read_bytes(folder / "out");
  run.err = read_bytes(folder / "err");
  return run;
}

TEST(WindowsProgram, APathFromTheRootOfTheDriveIsAFileNotAWindowsStyleOption) {
  // "/Scenari/x.txt" names a file from the root of the current drive (as a
  // shell of POSIX tools writes it), not a "/option": the run looks for the
  // file and says it is missing, instead of refusing its command line.
  test::TempDir tmp;
  std::ofstream(tmp.path() / "in", std::ios::binary) << "";
  const ExeRun run = run_exe_with_files(L"check /sb-no-such-folder/Prova_linea.txt /sb-no-such-folder/Prova_1-.txt",
                                        tmp.path() / "in", tmp.path());
  EXPECT_EQ(run.status, 1u) << run.err;
  EXPECT_NE(run.err.find("cannot read '/sb-no-such-folder/Prova_linea.txt'"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("required"), std::string::npos) << run.err;
}

TEST(WindowsProgram, TheLanguageServerReadsItsFramesAsBytesAndAnswersAfterBrokenOnes) {
  test::TempDir tmp;
  // CR LF in every header: a text-mode standard input would turn them into
  // LF, and no frame would end where its length says.
  const std::string input =
      frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})") +
      "Content-Length: 9223372036854775807\r\n\r\n" + "Content-Length: -3\r\n\r\n{\"lost\":1}" +
      frame(R"({"jsonrpc":"2.0","id":2,"method":"shutdown","params":null})") +
      frame(R"({"jsonrpc":"2.0","method":"exit","params":null})");
  std::ofstream(tmp.path() / "in", std::ios::binary) << input;
  const ExeRun run = run_exe_with_files(L"lsp", tmp.path() / "in", tmp.path());
  EXPECT_EQ(run.status, 0u) << run.err;
  // Every answer framed with CR LF as sent, none gaining a CR of its own.
  EXPECT_EQ(run.out.find("\r\r"), std::string::npos);
  MessageReader reader;
  reader.feed(run.out);
  std::vector<nlohmann::json> answers;
  while (auto message = reader.next()) {
    ASSERT_TRUE(message->ok()) << message->fault;
    answers.push_back(nlohmann::json::parse(message->body));
  }
  ASSERT_EQ(answers.size(), 4u) << run.out;
  EXPECT_EQ(answers[0]["id"], 1);
  EXPECT_EQ(answers[1]["error"]["code"], -32700);
  EXPECT_EQ(answers[2]["error"]["code"], -32700);
  EXPECT_EQ(answers[3]["id"], 2);
}

TEST(WindowsProgram, CtrlBreakEndsTheRunThroughItsConsoleHandlerWithStatus130) {
  // The child shares a console with this process, in a process group of its own.
  AllocConsole();
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_read = nullptr;
  HANDLE in_write = nullptr;
  HANDLE out_read = nullptr;
  HANDLE out_write = nullptr;
  ASSERT_TRUE(CreatePipe(&in_read, &in_write, &inherit, 0));
  ASSERT_TRUE(CreatePipe(&out_read, &out_write, &inherit, 0));
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  const fs::path exe = test::program_file();
  std::wstring command = L"\"" + exe.wstring() + L"\" lsp";
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(exe.wstring().c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                             nullptr, nullptr, &startup, &process));
  CloseHandle(in_read);
  CloseHandle(out_write);
  // Its first answer shows that it runs, its handler set; then it waits for more.
  const std::string hello = frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(in_write, hello.data(), static_cast<DWORD>(hello.size()), &n, nullptr));
  char answer[64] = {};
  ASSERT_TRUE(ReadFile(out_read, answer, sizeof answer - 1, &n, nullptr));
  EXPECT_EQ(std::string(answer, n).rfind("Content-Length: ", 0), 0u);
  const bool sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId);
  DWORD status = STILL_ACTIVE;
  if (sent && WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &status);
  if (status == STILL_ACTIVE) TerminateProcess(process.hProcess, 1);
  CloseHandle(in_write);
  CloseHandle(out_read);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (!sent) GTEST_SKIP() << "this system offers no console to send Ctrl-Break through";
  EXPECT_EQ(status, 130u);
}

}  // namespace
}  // namespace sb
