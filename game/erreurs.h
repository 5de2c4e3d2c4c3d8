#pragma once

#include <QString>
#include <exception>

// What a rule throws when it cannot do its work; the text is shown to the pupil as it stands,
// so it says in plain French what failed.
class Erreur : public std::exception {
public:
    explicit Erreur(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that should hold a whole number does not.
class ErreurConversion : public Erreur {
public:
    using Erreur::Erreur;
};

// A record file or the data folder could not be read, created or written.
class ErreurFichier : public Erreur {
public:
    using Erreur::Erreur;
};
