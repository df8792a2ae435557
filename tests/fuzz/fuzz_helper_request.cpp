// What the privileged helper reads from whoever starts it: a stream of request frames, as its own
// loop reads them (a header, the payload its kind calls for, then the check). Whatever the bytes,
// the check lets through nothing but a command the program itself builds, and a frame it lets
// through says nothing the command does not carry.
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "engine/ata_commands.h"
#include "engine/nvme_commands.h"
#include "platform/linux/ata_helper_protocol.h"
#include "platform/linux/ata_pass_through.h"
#include "platform/linux/helper_request_check.h"

namespace {

using namespace dv;
using namespace dv::linuxdev;

// Every command the engine sends, as the helper receives it (the position is not sent).
template <typename Command>
Command Received(Command command) {
  command.position = 0;
  return command;
}

bool TheEngineBuilds(const platform::AtaCommand& command) {
  for (int index = 0; index < 2; ++index) {  // positions 0 and 1: drive/head 0xA0 and 0xB0
    for (bool isAta : {true, false})
      if (command == Received(IdentifyCommand(index, isAta))) return true;
    for (uint8_t feature : {SMART_READ_ATTRIBUTE_VALUES, SMART_READ_ATTRIBUTE_THRESHOLDS,
                            SMART_ENABLE_OPERATIONS, SMART_RETURN_STATUS})
      if (command == Received(SmartCommand(index, feature))) return true;
    if (command == Received(CheckPowerModeCommand(index))) return true;
  }
  return false;
}

bool TheEngineBuilds(const platform::NvmeAdminCommand& command) {
  return command == Received(IdentifyControllerCommand(0)) ||
         command == Received(IdentifyNamespaceCommand(0)) ||
         command == Received(HealthLogCommand(0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::span<const uint8_t> input(data, size);
  while (!input.empty()) {
    std::span<const uint8_t> header = input.first(std::min(input.size(), HELPER_FRAME_HEADER_SIZE));
    auto payload = HelperPayloadSize(header);
    if (std::holds_alternative<std::string>(payload)) return 0;  // answered, and the run ends
    const std::size_t whole =
        std::min(input.size(), HELPER_FRAME_HEADER_SIZE + std::get<std::size_t>(payload));
    std::span<const uint8_t> frame = input.first(whole);
    input = input.subspan(whole);
    auto decoded = DecodeHelperRequest(frame);
    if (std::holds_alternative<std::string>(decoded)) return 0;
    std::vector<uint8_t> again;
    if (auto* ata = std::get_if<platform::AtaCommand>(&decoded)) {
      if (CheckHelperRequest(*ata)) return 0;  // refused: the run ends
      if (!TheEngineBuilds(*ata)) __builtin_trap();
      // What passes the check must also pass the translation, or the drive never gets it.
      if (std::holds_alternative<platform::DeviceFault>(PlanPassThrough(*ata))) __builtin_trap();
      again = EncodeHelperRequest(*ata);
    } else {
      const auto& nvme = std::get<platform::NvmeAdminCommand>(decoded);
      if (CheckHelperRequest(nvme)) return 0;
      if (!TheEngineBuilds(nvme)) __builtin_trap();
      again = EncodeHelperRequest(nvme);
    }
    // No bit of an accepted frame goes unread: encoding its command gives the frame back.
    if (!std::equal(frame.begin(), frame.end(), again.begin(), again.end())) __builtin_trap();
  }
  return 0;
}
