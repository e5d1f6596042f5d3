#pragma once

#include "core/serialization/TypeSerializer.h"
#include "core/web/ReplyCheck.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <string>

class QNetworkReply;

// One asynchronous request to a server program of the maker's services.
// The caller writes the request body through the serializer, Send posts it
// as "application/binary", and when the answer arrives the same object
// reads the answer through the same serializer calls in the completion.
// The answer is judged by the rule of CReplyCheck: the post follows no
// redirect to another scheme, host or port, and only a whole 2xx answer
// other than 206 (no range is asked) and without a content encoding is a
// success.
// The object deletes itself after its completion unless the completion
// started another request with it. Create it with new; never delete it.
class CWebBinaryCGI_NB : public QObject, public CTypeSerializer {
    Q_OBJECT
public:
    using Completion = std::function<void(CWebBinaryCGI_NB* request, bool success)>;

    // A port of 0 keeps the scheme's default port. Starts in write mode
    // with 16-bit string characters.
    CWebBinaryCGI_NB(const std::string& host, const std::string& path, bool https, int port);

    // Posts the body written so far; the completion runs once, with the
    // object switched to reading the answer. A request sent again from the
    // completion posts only what was written after the answer arrived. A
    // request while one is running is refused: its completion gets false
    // at once.
    void Send(Completion completion);

    // Posts the whole file and, when the server answers with a non-empty
    // body, replaces the file with the answer (through a temporary file).
    // done gets false and the file stays as it was in every other case; an
    // unreadable file is not sent at all. done also gets the request, to
    // read the answer's status and the error text from.
    using FileSent = std::function<void(bool success, const CWebBinaryCGI_NB& request)>;
    void SendFile(const std::string& path, FileSent done);

    const QUrl& Url() const { return m_url; }
    // The answer; after a network error, the server's text and a NUL.
    const QByteArray& Body() const { return m_body; }
    bool Succeeded() const { return m_success; }
    // The HTTP status of the last answer; 0 before one came, and when the
    // connection failed.
    int HttpStatus() const { return m_httpStatus; }
    // Why the last request failed; empty when it succeeded.
    const std::string& ErrorText() const { return m_error; }

protected:
    void write(const void* data, std::size_t size) override;
    bool read(void* data, std::size_t size) override;

private:
    void httpFinished();
    // Empties the body when it still holds the last answer.
    void DropAnswer();

    QNetworkReply* m_reply = nullptr;
    CReplyCheck m_check { "request" };
    std::string m_error;
    QUrl m_url;
    QByteArray m_body;
    qsizetype m_readPos = 0;
    Completion m_completion;
    bool m_success = false;
    int m_httpStatus = 0;
    bool m_bodyIsAnswer = false;
};
