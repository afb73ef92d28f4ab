#pragma once
// Registers the script module "snd": sounds, music and volumes through the sound manager.
bool initsnd();
