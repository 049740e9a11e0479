/*
 * Turns calls on the two analytics interfaces into AnalyticsEvent values and passes them to
 * Deliver, which the derived classes supply. The publisher side also holds an initialised flag and
 * a list of handlers to run on the first Initialize; the service side keeps no state.
 */
#include "platform/services/Analytics.h"

#include <algorithm>
#include <utility>

namespace tw {

void PublisherAnalyticsBase::Initialize() {
    if (m_Initialized) {
        return;
    }
    // Set before Deliver and the handlers run, so they see IsInitialized() as true and a nested
    // Initialize returns at once.
    m_Initialized = true;
    Deliver(AnalyticsEvent{AnalyticsSdk::Publisher, AnalyticsEventKind::Initialize, {}, 0, {}, {}});
    // A copy: a handler may add or remove handlers while the event runs.
    const std::vector<Handler> handlers = m_Handlers;
    for (const Handler& handler : handlers) {
        // Looks in the live list, not the copy: if the first handler removes the second, the
        // second is not called. One added during the loop is not in the copy and is not called
        // either.
        const bool stillSubscribed = std::any_of(m_Handlers.begin(), m_Handlers.end(),
                                                 [&handler](const Handler& h) { return h.id == handler.id; });
        if (stillSubscribed) {
            handler.call();
        }
    }
}

IPublisherAnalytics::HandlerId PublisherAnalyticsBase::OnInitialized(std::function<void()> handler) {
    // Ids count up from 1 and are not handed out again after a removal, so an old id cannot remove
    // a newer handler.
    const HandlerId id = m_NextHandlerId++;
    m_Handlers.push_back(Handler{id, std::move(handler)});
    return id;
}

void PublisherAnalyticsBase::RemoveOnInitialized(HandlerId id) {
    // An unknown or already removed id matches nothing and changes nothing.
    std::erase_if(m_Handlers, [id](const Handler& handler) { return handler.id == id; });
}

void PublisherAnalyticsBase::DesignEvent(std::string_view eventName, float value) {
    Deliver(AnalyticsEvent{
        AnalyticsSdk::Publisher, AnalyticsEventKind::Design, std::string(eventName), 0, value, {}});
}

void PublisherAnalyticsBase::ProgressionEvent(int status, std::string_view progression, int score) {
    Deliver(AnalyticsEvent{AnalyticsSdk::Publisher,
                           AnalyticsEventKind::Progression,
                           std::string(progression),
                           status,
                           {},
                           score});
}

// There is no guard here, so repeated calls deliver repeated Initialize events.
void ServiceAnalyticsBase::Initialize() {
    Deliver(AnalyticsEvent{AnalyticsSdk::Service, AnalyticsEventKind::Initialize, {}, 0, {}, {}});
}

// The value stays empty, which keeps this event distinct from one sent with a value of 0.
void ServiceAnalyticsBase::DesignEvent(std::string_view eventName) {
    Deliver(
        AnalyticsEvent{AnalyticsSdk::Service, AnalyticsEventKind::Design, std::string(eventName), 0, {}, {}});
}

void ServiceAnalyticsBase::DesignEvent(std::string_view eventName, float value) {
    Deliver(AnalyticsEvent{
        AnalyticsSdk::Service, AnalyticsEventKind::Design, std::string(eventName), 0, value, {}});
}

void ServiceAnalyticsBase::ProgressionEvent(int status, std::string_view progression) {
    Deliver(AnalyticsEvent{
        AnalyticsSdk::Service, AnalyticsEventKind::Progression, std::string(progression), status, {}, {}});
}

} // namespace tw
