#pragma once

#include <QUrl>

#include <string>

class QNetworkAccessManager;

// The one network manager of the program, created on first use and kept
// for the whole run. A transfer that makes no progress for the transfer
// timeout (4000 ms) is aborted.
QNetworkAccessManager& SharedNetworkManager();

inline constexpr int kDefaultTransferTimeoutMs = 4000;

// Changes the transfer timeout of every later request; tests shorten it.
void SetNetworkTransferTimeout(int milliseconds);

// "https://host/path" or "http://host:port/path"; a port of 0 keeps the
// scheme's default port.
QUrl ServerUrl(const std::string& host, bool https, int port, const std::string& path = {});
