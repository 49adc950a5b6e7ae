#pragma once
// A stop switch for the requests one owner started. The owner keeps the
// token and hands it to each request; cancel() makes every fetch holding it
// end at once with what it has, and later ones with it end before they
// start. Cancelling one token never touches a request that holds another.
// Thread-safe; shared by std::shared_ptr between the owner and its fetches.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace liaison {

class CancelToken {
public:
    static std::shared_ptr<CancelToken> create() { return std::make_shared<CancelToken>(); }

    void cancel();
    bool isCancelled() const;

    // For the fetch: while the returned registration lives, cancel() calls
    // `wake` (from the cancelling thread) so a wait ends without delay. If
    // the token is already cancelled, `wake` runs at once.
    class Registration {
    public:
        Registration(CancelToken* token, std::uint64_t id)
            : m_token(token)
            , m_id(id)
        {
        }
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        CancelToken* m_token;
        std::uint64_t m_id;
    };
    [[nodiscard]] std::unique_ptr<Registration> onCancel(std::function<void()> wake);

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, std::function<void()>> m_wakers;
};

} // namespace liaison
