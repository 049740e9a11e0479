/*
 * Reports when a session starts and ends and how battles go, and stores the session count with the
 * time of the last end. Awake settles which instance lives on, Start waits for the publisher to be
 * ready, SessionStarted then runs once, and SessionEnded closes the session on quitting. The count
 * rises by one in between, so a run that starts as "Session:3:Started" ends as "Session:4:Played".
 * Session events need a ready publisher; progression events go to each service on its own.
 */
#include "game/analytics/AnalitycsController.h"

#include "game/core/PlayerData.h"
#include "game/core/Saturating.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/storage/SettingsStore.h"
#include "platform/text/DateTimeText.h"
#include "platform/text/NumberText.h"

#include <climits>
#include <vector>

void AnalitycsController::Awake() {
    if (m_Instance.Get() != nullptr && !IsTheInstance()) {
        // The copy a scene reload brings: the first one keeps the session.
        GetScene().Destroy(GetGameObject());
        return;
    }
    m_Instance = this;
    GetScene().KeepOnLoad(GetGameObject());
}

void AnalitycsController::Start() {
    // A copy that Awake has given up must not initialise the service or subscribe a second time.
    if (!IsTheInstance()) {
        return;
    }
    tw::Services& services = GetEngine().GetServices();
    if (services.serviceAnalytics != nullptr) {
        services.serviceAnalytics->Initialize();
    }
    tw::IPublisherAnalytics* publisher = services.publisherAnalytics;
    if (publisher == nullptr) {
        return;
    }
    // A publisher that is ready already starts the session at once; otherwise the handler below
    // does it later.
    if (publisher->IsInitialized()) {
        SessionStarted();
        return;
    }
    // The handler holds a Ref instead of this, so a call that comes after the controller is gone
    // does nothing.
    const tw::Ref<AnalitycsController> self(this);
    m_ReadyHandler = publisher->OnInitialized([self] {
        if (AnalitycsController* controller = self.Get()) {
            controller->OnAnalyticsReady();
        }
    });
    m_SubscribedTo = publisher;
}

void AnalitycsController::OnDisable() {
    // Unsubscribes from the publisher that was subscribed to, whatever the services hold by now.
    // Clearing both fields makes a second call harmless.
    if (m_SubscribedTo != nullptr) {
        m_SubscribedTo->RemoveOnInitialized(m_ReadyHandler);
        m_SubscribedTo = nullptr;
        m_ReadyHandler = 0;
    }
}

void AnalitycsController::OnApplicationQuit() {
    if (IsTheInstance()) {
        SessionEnded();
    }
}

void AnalitycsController::OnAnalyticsReady() {
    SessionStarted();
}

tw::IPublisherAnalytics* AnalitycsController::ReadyPublisher() const {
    tw::IPublisherAnalytics* publisher = GetEngine().GetServices().publisherAnalytics;
    return publisher != nullptr && publisher->IsInitialized() ? publisher : nullptr;
}

void AnalitycsController::SessionStarted() {
    // Start and the ready handler both lead here; a second pass would count the session twice.
    if (bSessionStarted) {
        return;
    }
    bSessionStarted = true;
    tw::SettingsStore& settings = GetEngine().Settings();
    m_SessionNumber = PlayerData::StoredInt(SESSION_NUM_SAVE_KEY, 0, 0, INT_MAX);
    m_SessionStartTime = GetEngine().WallClock();
    tw::IPublisherAnalytics* publisher = ReadyPublisher();
    tw::IServiceAnalytics* service = GetEngine().GetServices().serviceAnalytics;
    // Tested against the count before this run is added, so stored counts 0 to 99 send an event.
    // Without a ready publisher the other service gets none either.
    if (m_SessionNumber < SESSION_EVENT_LIMIT && publisher != nullptr) {
        if (m_SessionNumber == 0) {
            publisher->DesignEvent("GameLaunched", 0.0f);
            if (service != nullptr) {
                service->DesignEvent("GameLaunched");
            }
        } else {
            // Starts as this session's own start, so a missing or unreadable time gives a gap of
            // 0. A last end 90 seconds ago gives 1.5 minutes.
            tw::UtcTime lastEnd = m_SessionStartTime;
            if (settings.HasKey(LAST_SESSION_TIME_SAVE_KEY)) {
                const std::string text = settings.GetString(LAST_SESSION_TIME_SAVE_KEY, "");
                if (const auto parsed = tw::ParseUtc(text)) {
                    lastEnd = *parsed;
                } else {
                    // Only this controller writes it; if it cannot be read, the gap is unknown, not huge.
                    tw::LogWarning(std::string("the stored ") + LAST_SESSION_TIME_SAVE_KEY +
                                   " cannot be read as a time; the gap since the last session counts as 0");
                }
            }
            const float minutes =
                static_cast<float>(tw::UtcTime::SecondsBetween(lastEnd, m_SessionStartTime) / 60.0);
            const std::string name = "Session:" + tw::FormatInt(m_SessionNumber) + ":Started";
            publisher->DesignEvent(name, minutes);
            if (service != nullptr) {
                service->DesignEvent(name, minutes);
            }
        }
    }
    // Raised even when no event was sent, and held at INT_MAX rather than wrapping. It stays in
    // memory until SessionEnded stores it, so a run that never gets there is not counted.
    m_SessionNumber = SaturatingAdd(m_SessionNumber, 1);
}

void AnalitycsController::SessionEnded() {
    // A run that never started a session would store its counter's start value and reset the count.
    if (!bSessionStarted) {
        return;
    }
    const tw::UtcTime now = GetEngine().WallClock();
    // The count already includes this run: a stored 98 has become 99 and is sent, a stored 99 has
    // become 100 and is not.
    if (m_SessionNumber < SESSION_EVENT_LIMIT) {
        if (tw::IPublisherAnalytics* publisher = ReadyPublisher()) {
            const float seconds = static_cast<float>(tw::UtcTime::SecondsBetween(m_SessionStartTime, now));
            const std::string name = "Session:" + tw::FormatInt(m_SessionNumber) + ":Played";
            publisher->DesignEvent(name, seconds);
            if (tw::IServiceAnalytics* service = GetEngine().GetServices().serviceAnalytics) {
                service->DesignEvent(name, seconds);
            }
        }
    }
    // Together, so the count and the time of its end never part.
    PlayerData::Store({tw::StoreChange{SESSION_NUM_SAVE_KEY, m_SessionNumber},
                       tw::StoreChange{LAST_SESSION_TIME_SAVE_KEY, tw::FormatUtc(now)}});
}

void AnalitycsController::CallProgressionEvent(E_ProgressionStatus progressionStatus,
                                               std::string_view progression) {
    // The services take the enumerator's number, so Complete goes out as 2; renumbering the enum
    // would change what is reported.
    const int status = static_cast<int>(progressionStatus);
    if (tw::IPublisherAnalytics* publisher = ReadyPublisher()) {
        publisher->ProgressionEvent(status, progression, 0);
    }
    if (tw::IServiceAnalytics* service = GetEngine().GetServices().serviceAnalytics) {
        service->ProgressionEvent(status, progression);
    }
}

void AnalitycsController::Reflect(tw::TypeBuilder<AnalitycsController>& t) {
    t.Field("m_SessionNumber", &AnalitycsController::m_SessionNumber);
    t.Field("bSessionStarted", &AnalitycsController::bSessionStarted);
}
