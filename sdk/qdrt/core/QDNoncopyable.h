// Private base for objects that own a resource (a file, a lock, a thread) and must be neither copied nor
// moved: deriving from it deletes the copy operations, and with them the implicit moves.
#pragma once

class QDNoncopyable {
public:
    QDNoncopyable(const QDNoncopyable&) = delete;
    QDNoncopyable& operator=(const QDNoncopyable&) = delete;

protected:
    QDNoncopyable() = default;
    ~QDNoncopyable() = default;
};
