#pragma once
// Registers the script module "chat": the chat boards, the ignore list, the whisper conversations and item links.
bool initchat();
