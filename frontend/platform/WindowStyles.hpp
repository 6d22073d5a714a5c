#pragma once
// Window, dialog and control style bits as they appear in dialog templates,
// with the message-box styles and dialog results the front-end uses.

#include <cstdint>

namespace ws {
inline constexpr std::uint32_t Popup = 0x80000000u;
inline constexpr std::uint32_t Caption = 0x00C00000u;
inline constexpr std::uint32_t SysMenu = 0x00080000u;
inline constexpr std::uint32_t ThickFrame = 0x00040000u;
inline constexpr std::uint32_t TabStop = 0x00010000u;
}  // namespace ws

namespace ds {
inline constexpr std::uint32_t ModalFrame = 0x0080u;
}  // namespace ds

namespace bs {
inline constexpr std::uint32_t PushButton = 0x0u;
inline constexpr std::uint32_t DefPushButton = 0x1u;
inline constexpr std::uint32_t GroupBox = 0x7u;
inline constexpr std::uint32_t UserButton = 0x8u;
// The bits that hold the button type, one of the values above.
inline constexpr std::uint32_t TypeMask = 0xFu;
}  // namespace bs

namespace es {
inline constexpr std::uint32_t AutoHScroll = 0x0080u;
inline constexpr std::uint32_t ReadOnly = 0x0800u;
}  // namespace es

namespace mb {
inline constexpr unsigned Ok = 0x0000u;
inline constexpr unsigned IconExclamation = 0x0030u;
// The bits that hold the icon, one of the values above.
inline constexpr unsigned IconMask = 0x00F0u;
}  // namespace mb

// Results of a modal run and of a message box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Show mode of WinExec: show the window in its current size and position.
inline constexpr int SW_SHOW = 5;
