#pragma once

#include "text_controller.h"

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/data_subject/data_subject.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <qqmlintegration.h>

#include <vector>

namespace senvo {

class SenvoBackendBloc;

namespace FeedbackCategoryNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(FeedbackCategory)
// Sent to the backend by the value's name.
enum class FeedbackCategory { bug, general, featureRequest };
Q_ENUM_NS(FeedbackCategory)
} // namespace FeedbackCategoryNs
using FeedbackCategoryNs::FeedbackCategory;

// The name the backend knows the category by.
QString feedbackCategoryName(FeedbackCategory category);

// The feedback form of one visit to the feedback page: category, rating and text, and the
// sending of them.
class FeedbackBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the signed-in app's root")
    Q_PROPERTY(senvo::TextController* textController READ textControllerPtr CONSTANT)
    Q_PROPERTY(bool isSubmitting READ submitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(int rating READ currentRating WRITE setRating NOTIFY ratingChanged)
    Q_PROPERTY(senvo::FeedbackCategoryNs::FeedbackCategory category READ currentCategory WRITE
                   setCategory NOTIFY categoryChanged)
    // Whether there is something to send: the text is not blank.
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)

public:
    explicit FeedbackBloc(SenvoBackendBloc& backend, QObject* parent = nullptr);

    TextController textController{TextController::Kind::plain};
    larko::DataSubject<bool> isSubmitting{false};
    larko::DataSubject<int> rating{5};
    larko::DataSubject<FeedbackCategory> category{FeedbackCategory::general};

    // Sends the text as typed with the rating and category. Any answer counts as sent; only a
    // request that did not complete shows the error toast. Never throws.
    [[nodiscard]] QCoro::Task<> submitFeedback();
    // For the view: resolves when the sending has ended.
    Q_INVOKABLE QCoro::QmlTask submit();

    bool submitting() const { return isSubmitting.value(); }
    int currentRating() const { return rating.value(); }
    // Values outside 1 to 5 are not ratings and are ignored.
    void setRating(int value);
    FeedbackCategory currentCategory() const { return category.value(); }
    void setCategory(FeedbackCategory value) { category.add(value); }
    bool hasText() const { return !textController.text().trimmed().isEmpty(); }

signals:
    void isSubmittingChanged();
    void ratingChanged();
    void categoryChanged();
    void hasTextChanged();

private:
    TextController* textControllerPtr() { return &textController; }

    SenvoBackendBloc& backend_;
    std::vector<larko::Subscription> propertyFeeds_;
};

} // namespace senvo
