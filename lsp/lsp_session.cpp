#include "lsp/lsp_session.h"

#include <atomic>
#include <chrono>
#include <ostream>

#include "lsp/lsp_message.h"
#include "lsp/lsp_server.h"
#include "platform/descriptor_input.h"

namespace sb {

int run_language_server(int input_fd, std::ostream& out, std::ostream& log, const std::string& version,
                        std::optional<int> preview_port) {
  // Answers come from this thread, diagnostics from the checking one; the
  // server calls `send` from one at a time.
  std::atomic<bool> output_failed = false;
  LanguageServerOptions options;
  options.version = version;
  options.preview_port = preview_port;
  LanguageServer server(options, [&](const std::string& body) {
    out << frame_message(body);
    out.flush();
    if (!out) output_failed = true;
  });
  MessageReader reader;
  DescriptorInput input(input_fd);
  while (!server.exited() && !output_failed) {
    std::optional<std::chrono::milliseconds> wait;
    if (const auto due = server.next_due()) {
      wait = std::chrono::ceil<std::chrono::milliseconds>(*due - LanguageServerOptions::Clock::now());
    }
    const InputChunk chunk = input.read_available(wait);
    if (chunk.kind == InputChunk::Kind::kEnd) return 1;
    if (chunk.kind == InputChunk::Kind::kBytes) {
      reader.feed(chunk.bytes);
      while (!server.exited()) {
        std::optional<FramedMessage> message = reader.next();
        if (!message) break;
        if (message->ok()) {
          server.handle(message->body);
        } else {
          log << "scenario_builder lsp: " << message->fault << "\n";
          server.refuse_frame(message->fault);
        }
      }
    }
    // Checks start once the messages that came together are handled: a burst
    // of changes is checked once.
    server.run_due();
  }
  return output_failed ? 1 : server.exit_status();
}

}  // namespace sb
