#pragma once

// Records the links the desktop is asked to open: install it with
// QDesktopServices::setUrlHandler(scheme, &links, "open").

#include <QObject>
#include <QString>
#include <QUrl>

#include <vector>

namespace ostrel::test {

class OpenedLinks : public QObject {
    Q_OBJECT

public:
    std::vector<QString> links;

public slots:
    void open(const QUrl& url) { links.push_back(url.toString()); }
};

} // namespace ostrel::test
