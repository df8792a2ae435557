/*
 * Builds the request records that the simulated Windows families log and trace. Each Encode
 * function sets a control code, the request bytes sent and the answer length reserved, as the
 * Windows drive interface carries them.
 */
#include "platform/sim/windows_request.h"

#include <cstring>

namespace dv::sim {
namespace {

constexpr uint32_t DOS_GENERIC_BLOCK_IOCTL = 0x440D;
constexpr uint32_t GET_DRIVE_MAP_INFO = 0x6F;

}  // namespace

WindowsRequest EncodeAtaCommand(const platform::AtaCommand& command) {
  const bool dataIn = command.data == platform::AtaData::In;
  SENDCMDINPARAMS header{};
  // Only a data-in command names a sector-sized buffer; a command that brings back no sector
  // states a size of zero.
  header.cBufferSize = dataIn ? static_cast<uint32_t>(SECTOR_SIZE) : 0;
  const platform::AtaRegisters& r = command.registers;
  header.irDriveRegs = {r.features, r.count, r.lbaLow, r.lbaMid, r.lbaHigh, r.device, r.command, 0};
  header.bDriveNumber = static_cast<uint8_t>(command.position);

  WindowsRequest request;
  request.controlCode = dataIn ? SMART_RCV_DRIVE_DATA : SMART_SEND_DRIVE_COMMAND;
  request.input.resize(SENDCMDIN_HEADER_SIZE);
  // Only the 32-byte header is copied, not the sector-sized bBuffer behind it, so the input stays
  // header-sized.
  std::memcpy(request.input.data(), &header, SENDCMDIN_HEADER_SIZE);
  // Since SENDCMDINPARAMS is 544 bytes, SECTOR_SIZE is 512: a sector needs 16 + 512 = 528,
  // returned registers need 16 + 8 = 24, and anything else needs the bare 16-byte header.
  request.outputLength = SENDCMDOUT_HEADER_SIZE + (dataIn                     ? SECTOR_SIZE
                                                   : command.returnsRegisters ? sizeof(IDEREGS)
                                                                              : 0);
  return request;
}

WindowsRequest EncodeVersionRequest() {
  WindowsRequest request;
  request.controlCode = SMART_GET_VERSION;
  request.outputLength = sizeof(GETVERSIONOUTPARAMS);
  return request;
}

WindowsRequest EncodeDriveMapRequest(char letter, uint8_t category) {
  WindowsRequest request;
  request.controlCode = VWIN32_DIOC_DOS_IOCTL;
  DIOC_REGISTERS& registers = request.registers;
  // Lowercase letters count up from 1, so 'c' (0x63) gives drive 3.
  registers.reg_EBX = static_cast<uint32_t>(static_cast<uint8_t>(letter)) - 0x60;  // a = 1
  // EDX addresses the answer buffer on the real interface; here the answer travels alongside.
  registers.reg_EDX = 0;
  registers.reg_EAX = DOS_GENERIC_BLOCK_IOCTL;
  // The category goes in the high byte and the minor code in the low byte, so category 8 gives
  // 0x086F.
  registers.reg_ECX = (uint32_t{category} << 8) | GET_DRIVE_MAP_INFO;
  registers.reg_Flags = CARRY_FLAG;
  request.outputLength = sizeof(DRIVE_MAP_INFO);
  return request;
}

}  // namespace dv::sim
