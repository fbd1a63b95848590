#pragma once
// The loopback address the server listens on, and waiting until it answers.

#include <chrono>
#include <string>

// Tried in this order; the first becomes the fallback when none is free.
inline constexpr int kCandidatePorts[] = {8091, 8094, 8096, 8098};

// "127.0.0.1:%d" for the port.
std::string listenAddress(int port);

// The port of "host:port"; 0 when there is none.
int listenPort(const std::string& address);

// The first candidate port on which a listener can be opened (then closed at
// once), else "127.0.0.1:8091".
std::string pickListen();

// True as soon as a TCP connection to the address is accepted; false when
// `limit` passes without one.
bool waitPort(const std::string& address, std::chrono::milliseconds limit);
