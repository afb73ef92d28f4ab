#pragma once
// Registers the script module "net": phase windows and handlers, the connections, the account's slots and every
// request the interface scripts send.
bool initnet();
