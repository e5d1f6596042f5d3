#pragma once

#include <QUrl>

#include <string>

// The local-file URL of the folder when it is an existing directory, else
// of the program's documents folder.
QUrl ExistingFolderOrDocuments(const std::string& folder);

// The local path (UTF-8) of a local-file URL; empty for any other URL.
std::string LocalPathOf(const QUrl& url);
