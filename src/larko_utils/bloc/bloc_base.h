#pragma once

#include <QObject>

namespace larko {

// Base of every controller. Controllers are created and owned by a composition root, take their
// collaborators in the constructor, publish state in DataSubjects and have no disposal protocol.
class BlocBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace larko
