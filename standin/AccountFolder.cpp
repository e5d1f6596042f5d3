/*
 * Turns an account's identity into the paths of its files below the store folder, and reads the
 * product ids from one of them; both paths grow from the same FileStem, so an account's files
 * differ only in their ending.
 */
#include "standin/AccountFolder.h"

#include "core/files/PathUtils.h"

#include <QCryptographicHash>
#include <QFile>

namespace ostrel::standin {

namespace {

constexpr int kNameHashDigits = 16;
// A products file is read up to this size.
constexpr qint64 kLongestProductsFile = 1024 * 1024;

} // namespace

AccountFolder::AccountFolder(const std::string& storeFolder)
    : m_path(storeFolder + "/" + kName)
{ }

std::string AccountFolder::FileStem(const std::string& identity) const
{
    // The hash is taken from the identity as given, so two identities that end up with the same
    // safe name still get separate files.
    const QByteArray hash
        = QCryptographicHash::hash(QByteArray::fromStdString(identity), QCryptographicHash::Sha256).toHex();
    return m_path + "/" + SafeFileName(identity) + "." + hash.left(kNameHashDigits).toStdString();
}

std::string AccountFolder::AccountPath(const std::string& identity) const
{
    return FileStem(identity) + ".account";
}

std::string AccountFolder::HeldProductsPath(const std::string& identity) const
{
    return FileStem(identity) + ".products";
}

std::vector<std::int32_t> AccountFolder::HeldProducts(const std::string& identity) const
{
    std::vector<std::int32_t> ids;
    QFile file(QString::fromStdString(HeldProductsPath(identity)));
    if (identity.empty() || !file.open(QIODevice::ReadOnly))
        return ids;
    for (const QByteArray& line : file.read(kLongestProductsFile).split('\n')) {
        bool ok = false;
        const int id = line.trimmed().toInt(&ok);
        // Trimming lets lines ending in CRLF parse. An empty line fails toInt, and 0 or a negative
        // number is passed over; repeated ids are kept.
        if (ok && id > 0)
            ids.push_back(id);
    }
    return ids;
}

} // namespace ostrel::standin
