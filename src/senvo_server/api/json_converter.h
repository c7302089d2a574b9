/*
 * Turns request records into JSON bytes and response bytes into typed results. A request goes
 * through the record's own toJson and is dumped. A non-empty response takes one of three paths,
 * raw text, date-time or JSON, picked at compile time from the result type. The JSON path parses
 * first and then decodes recursively; for a wire model it looks up a reader at run time, so the
 * model has to be registered before a response of that type is decoded.
 */
#pragma once

#include "wire_format.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace senvo {

template <typename T> struct IsList : std::false_type {};
template <typename T> struct IsList<std::vector<T>> : std::true_type {};

// The name a result type is reported under.
template <typename T> std::string resultTypeName() {
    // Nested lists recurse, so a vector of bool vectors gives "List<List<bool>>". The last branch
    // yields the compiler's own type text, which is fit for messages only.
    if constexpr (WireModel<T>)
        return T::typeName;
    else if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, Json>)
        return "dynamic";
    else if constexpr (IsList<T>::value)
        return "List<" + resultTypeName<typename T::value_type>() + ">";
    else
        return typeid(T).name();
}

// Turns decoded JSON into a response's result type. Wire models are read by the readers
// registered in `generatedMapping`, which starts empty; operations register their model's reader
// on first use.
class CustomJsonDecoder {
public:
    using Reader = std::function<std::any(const Json&)>;

    bool hasReader(std::type_index type) const { return generatedMapping_.contains(type); }
    // An existing reader is kept; returns whether `reader` was taken.
    bool registerReader(std::type_index type, Reader reader) {
        return generatedMapping_.try_emplace(type, std::move(reader)).second;
    }
    // Calling this again for the same model changes nothing, and a reader registered earlier for
    // that type stays in force.
    template <WireModel T> void registerModel() {
        registerReader(typeid(T), [](const Json& json) -> std::any { return T::fromJson(json); });
    }

    template <typename T> T decode(const Json& value) const {
        if constexpr (IsList<T>::value) {
            if (!value.is_array())
                throw notOfType(value, resultTypeName<T>());
            T list;
            // Null elements are dropped, so [true, null, false] gives two entries and positions
            // can shift. One element of a wrong type throws and fails the whole list.
            for (const Json& element : value)
                if (!element.is_null())
                    list.push_back(decode<typename T::value_type>(element));
            return list;
        } else if constexpr (std::is_same_v<T, Json>) {
            return value; // an untyped (or map) result takes the value as it is
        } else {
            if constexpr (std::is_same_v<T, bool>) {
                if (value.is_boolean())
                    return value.template get<bool>();
            }
            // A bool result that meets an object also lands here and throws unless a reader for
            // bool is registered; a number such as 1 goes on to notOfType.
            if (value.is_object()) {
                const auto it = generatedMapping_.find(typeid(T));
                if (it == generatedMapping_.end())
                    throw std::runtime_error("Could not find factory for type " +
                                             resultTypeName<T>() + ". Register the reader of " +
                                             resultTypeName<T>() +
                                             " in generatedMapping before decoding it.");
                // The reader's std::any must hold exactly T, or any_cast throws std::bad_any_cast.
                return std::any_cast<T>(it->second(value));
            }
            throw notOfType(value, resultTypeName<T>());
        }
    }

private:
    static std::runtime_error notOfType(const Json& value, const std::string& type) {
        return std::runtime_error(std::string("Response value of JSON type ") + value.type_name() +
                                  " is not of type " + type);
    }
    std::map<std::type_index, Reader> generatedMapping_;
};

// Converts request records to JSON bodies and response bodies (status 200-299) to results.
class JsonSerializableConverter {
public:
    template <WireModel T> static QByteArray convertRequest(const T& record) {
        return QByteArray::fromStdString(record.toJson().dump());
    }

    template <typename T> std::optional<T> convertResponse(const QByteArray& body) const {
        if (body.isEmpty())
            return std::nullopt;
        // Text is taken undecoded, so quotes around a JSON string stay part of the result.
        if constexpr (std::is_same_v<T, QString>) {
            return QString::fromUtf8(body);
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            return parseDateTimeBody(body);
        } else {
            return decoder_.decode<T>(parseJson(body));
        }
    }

    CustomJsonDecoder& decoder() { return decoder_; }
    const CustomJsonDecoder& decoder() const { return decoder_; }

private:
    static Json parseJson(const QByteArray& body);
    static QDateTime parseDateTimeBody(const QByteArray& body);
    CustomJsonDecoder decoder_;
};

} // namespace senvo
