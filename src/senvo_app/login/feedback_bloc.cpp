/*
 * Sends one feedback form to the backend and reports the outcome as a toast. The view edits
 * rating, category and text, whose changes are signalled back to QML, and then calls submit(),
 * which wraps submitFeedback() as a task. The toasts do not depend on the form, so only the
 * loading flag needs it to be alive after the request.
 */
#include "feedback_bloc.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/qml_outcome.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/data_subject/property_feed.h"
#include "larko_utils/log/log.h"
#include "src/auth/senvo_backend_bloc.h"

#include <QMetaEnum>
#include <QPointer>

namespace senvo {

QString feedbackCategoryName(FeedbackCategory category) {
    // The enumerator's identifier is the wire value: featureRequest is sent as "featureRequest",
    // so renaming an enumerator changes the request.
    return QString::fromLatin1(
        QMetaEnum::fromType<FeedbackCategory>().valueToKey(static_cast<int>(category)));
}

FeedbackBloc::FeedbackBloc(SenvoBackendBloc& backend, QObject* parent)
    : larko::BlocBase(parent)
    , backend_(backend) {
    propertyFeeds_.push_back(
        larko::notifyOnEach(isSubmitting, this, &FeedbackBloc::isSubmittingChanged));
    propertyFeeds_.push_back(larko::notifyOnEach(rating, this, &FeedbackBloc::ratingChanged));
    propertyFeeds_.push_back(larko::notifyOnEach(category, this, &FeedbackBloc::categoryChanged));
    // hasText is derived from the text, so each edit signals it, even when the answer stays the
    // same.
    connect(&textController, &TextController::textChanged, this, &FeedbackBloc::hasTextChanged);
}

void FeedbackBloc::setRating(int value) {
    // A 0 or a 6 leaves the current rating in place and emits no ratingChanged.
    if (value >= 1 && value <= 5)
        rating.add(value);
}

QCoro::QmlTask FeedbackBloc::submit() {
    return larko::toQmlTask(submitFeedback(), QStringLiteral("FeedbackBloc.submitFeedback"));
}

QCoro::Task<> FeedbackBloc::submitFeedback() {
    // The page, and this controller with it, may be left while the request runs; the toasts
    // still come.
    QPointer<FeedbackBloc> self(this);
    isSubmitting.add(true);
    // Filled before the first suspension, so edits made while the request runs do not reach it.
    MainV1SubmitFeedbackPost::RequestBody body{feedbackCategoryName(category.value()),
                                               rating.value(), textController.text()};
    try {
        auto request = backend_.api().mainV1SubmitFeedbackPost(std::move(body));
        co_await std::move(request);
        larko::ToastBuilder::showAutoCloseToast(
            QStringLiteral("Feedback erfolgreich gesendet. Danke!"), std::nullopt,
            larko::ToastType::success);
    } catch (...) {
        larko::logLine(QStringLiteral("Sending the feedback failed: ") +
                       larko::UncaughtErrors::describe(std::current_exception()));
        larko::ToastBuilder::showSimpleToast(QStringLiteral("Fehler beim Senden des Feedbacks."),
                                             QStringLiteral("Bitte versuchen Sie es erneut."),
                                             larko::ToastType::error);
    }
    // Reached after success and failure alike, since the handler above does not rethrow.
    if (self)
        isSubmitting.add(false);
}

} // namespace senvo
