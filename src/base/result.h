// Result of a fallible engine call: a value, or a failure that carries the
// user-facing message (the program's own text where one is fixed) and a detail
// (the SQLite or system message, a path). Engine code returns these instead of
// throwing; nothing here crosses a thread boundary by exception.
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace lexmera {

struct Error
{
    QString message; // shown to the user
    QString detail;  // SQLite or system text; may be empty

    // "message\n\ndetail", or the message alone without a detail.
    QString text() const { return detail.isEmpty() ? message : message + "\n\n" + detail; }
};

template <typename T>
class Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T &operator*() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }

    const Error &error() const { return m_error; }

private:
    std::optional<T> m_value;
    Error m_error;
};

// Success or failure without a value.
class Status
{
public:
    Status() = default;
    Status(Error error) : m_failed(true), m_error(std::move(error)) {}
    static Status success() { return Status(); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return m_error; }

private:
    bool m_failed = false;
    Error m_error;
};

inline Error makeError(QString message, QString detail = QString())
{
    return Error{std::move(message), std::move(detail)};
}

} // namespace lexmera
