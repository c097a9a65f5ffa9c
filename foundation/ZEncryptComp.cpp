/*
 * TZClientDataSet keeps a borrowed session cipher and an on/off flag; DecodeReceived deciphers
 * fetched packets and GetEncryptedDelta enciphers the change packet, both through Crypt.
 */
#include "foundation/ZEncryptComp.h"
#include "codec/TZRc6RApi.h"

TZClientDataSet::TZClientDataSet(QObject *parent) : TClientDataSet(parent) {}

void TZClientDataSet::Load_ZEncrypt(TZRc6RApi *cipher, bool isEncryption)
{
    FZEncrypt = cipher;
    FIsEncryption = isEncryption;
}

void TZClientDataSet::Crypt(QByteArray &packet, TDirection direction)
{
    // An empty packet or a switched-off flag passes through untouched, even without a cipher.
    if (!FIsEncryption || packet.isEmpty())
        return;
    if (!FZEncrypt)
        throw EDatabaseError(QStringLiteral("Набору данных не задан шифр сеанса"));
    if (direction == TDirection::Encipher)
        FZEncrypt->Encrypt(packet);
    else
        FZEncrypt->Decrypt(packet);
    // Restarting after every packet makes the next one start from the initial vector again.
    FZEncrypt->Restart();
}

void TZClientDataSet::DecodeReceived(QByteArray &packet)
{
    Crypt(packet, TDirection::Decipher);
}

QVariant TZClientDataSet::GetEncryptedDelta()
{
    if (!Active())
        return {};
    QByteArray delta = Delta();
    Crypt(delta, TDirection::Encipher);
    return delta;
}
