#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The publisher's analytics SDK, as the game uses it. A null pointer in Services means the SDK has no
// instance. Progression statuses are the game's numbers (0 undefined, 1 start, 2 complete, 3 fail).
class IPublisherAnalytics {
public:
    using HandlerId = std::uint64_t;

    virtual ~IPublisherAnalytics() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Initialize() = 0;
    // The initialised event: fires once, on the main thread, when initialisation completes. A handler
    // added after that is not called (check IsInitialized() first).
    virtual HandlerId OnInitialized(std::function<void()> handler) = 0;
    virtual void RemoveOnInitialized(HandlerId id) = 0;
    virtual void DesignEvent(std::string_view eventName, float value) = 0;
    virtual void ProgressionEvent(int status, std::string_view progression, int score) = 0;
};

// The analytics service SDK, as the game uses it.
class IServiceAnalytics {
public:
    virtual ~IServiceAnalytics() = default;
    virtual void Initialize() = 0;
    virtual void DesignEvent(std::string_view eventName) = 0;
    virtual void DesignEvent(std::string_view eventName, float value) = 0;
    virtual void ProgressionEvent(int status, std::string_view progression) = 0;
};

enum class AnalyticsSdk { Publisher, Service };
enum class AnalyticsEventKind { Initialize, Design, Progression };

// One call on an SDK. name is the design event's name or the progression text.
struct AnalyticsEvent {
    AnalyticsSdk sdk = AnalyticsSdk::Service;
    AnalyticsEventKind kind = AnalyticsEventKind::Design;
    std::string name;
    int status = 0;
    std::optional<float> value;
    std::optional<int> score;

    bool operator==(const AnalyticsEvent&) const = default;
};

// The publisher SDK's behaviour without a backend: Initialize() completes at once; every call becomes an
// AnalyticsEvent handed to Deliver().
class PublisherAnalyticsBase : public IPublisherAnalytics {
public:
    bool IsInitialized() const override { return m_Initialized; }
    void Initialize() override;
    HandlerId OnInitialized(std::function<void()> handler) override;
    void RemoveOnInitialized(HandlerId id) override;
    void DesignEvent(std::string_view eventName, float value) override;
    void ProgressionEvent(int status, std::string_view progression, int score) override;

protected:
    virtual void Deliver(const AnalyticsEvent& event) = 0;

private:
    struct Handler {
        HandlerId id = 0;
        std::function<void()> call;
    };

    bool m_Initialized = false;
    HandlerId m_NextHandlerId = 1;
    std::vector<Handler> m_Handlers;
};

class ServiceAnalyticsBase : public IServiceAnalytics {
public:
    void Initialize() override;
    void DesignEvent(std::string_view eventName) override;
    void DesignEvent(std::string_view eventName, float value) override;
    void ProgressionEvent(int status, std::string_view progression) override;

protected:
    virtual void Deliver(const AnalyticsEvent& event) = 0;
};

class RecordingPublisherAnalytics final : public PublisherAnalyticsBase {
public:
    std::vector<AnalyticsEvent> events;

protected:
    void Deliver(const AnalyticsEvent& event) override { events.push_back(event); }
};

class RecordingServiceAnalytics final : public ServiceAnalyticsBase {
public:
    std::vector<AnalyticsEvent> events;

protected:
    void Deliver(const AnalyticsEvent& event) override { events.push_back(event); }
};

} // namespace tw
