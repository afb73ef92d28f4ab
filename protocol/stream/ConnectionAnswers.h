#pragma once
// What every connection of the protocol answers alike: the handshake's clock, the key agreement, the pong, the
// switch to the cipher and the pack key blocks. Each connection reads the packet its own way and calls these.
#include "foundation/net/NetworkStream.h"
#include "protocol/packet/ConnectionPackets.h"

#include <span>

// Logs the received record and turns it into the answer: time + 2 x delta, delta 0 (the clock wraps at 32 bits).
void LogHandshakeReceived(const SPacketHandshake& c_rkRecord);
void MakeHandshakeAnswer(SPacketHandshake* pkRecord);

// The local half of the agreement and the switch of the cipher's keys; false (the caller disconnects) when the
// peer's public data is longer than its field or the agreement fails.
bool AnswerKeyAgreement(CNetworkStream& rkStream, const SPacketKeyAgreement& c_rkPeer, SPacketKeyAgreement* pkAnswer);
// Queues the answer (plain, no sequence byte: the cipher is not on yet) and logs it; false when refused.
bool QueueKeyAgreementAnswer(CNetworkStream& rkStream, const SPacketKeyAgreement& c_rkAnswer);
// 250 has been read: the cipher goes on for both directions.
void CompleteKeyAgreement(CNetworkStream& rkStream);
// The pong, followed by the sequence byte once the cipher is on.
bool SendPong(CNetworkStream& rkStream);
// The receivers of the short connections, which read straight from the stream's buffer (the whole packet is there):
// 251 answered (false when the agreement fails or the answer is refused, logged under the caller's name), 250, and
// the ping answered with the pong.
bool RecvAndAnswerKeyAgreement(CNetworkStream& rkStream, const char* c_szCaller);
bool RecvKeyAgreementCompleted(CNetworkStream& rkStream);
bool RecvPingAndAnswer(CNetworkStream& rkStream);
// Hands a pack key block's data to the pack manager when its data length field agrees with the packet.
void HandOverPackKeyBlock(BYTE header, DWORD dwDataLength, std::span<const BYTE> data);
