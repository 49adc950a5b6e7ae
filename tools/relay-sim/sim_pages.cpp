/*
 * Builds the simulator's HTML pages for people as strings: an index of the accounts seen, one
 * customer chat page per account and a fixed about page, all sharing one inline stylesheet. Each
 * account name is passed through htmlEscape before it goes into text or an attribute. The customer
 * page's script works out its endpoints from its own path. It polls "<path>/conversation" every
 * second for JSON lines with "customer" and "text" fields, and posts typed text to "<path>/say".
 * The server must therefore answer both paths under the chat page's URL.
 */
#include "sim_pages.h"

namespace relaysim {

namespace {

// Goes into every page's head; .customer and .operator are the classes the customer page's script
// gives each log line.
const char* const kStyle = R"(<style>
body { font-family: sans-serif; margin: 2em; max-width: 40em; }
#log { border: 1px solid #999; height: 20em; overflow-y: auto; padding: .5em; }
.customer { color: #204080; } .operator { color: #206020; }
.who { font-weight: bold; margin-right: .5em; }
</style>)";

} // namespace

// Escapes all five characters that matter in text and in quoted attributes, the single quote
// included, so one result serves both places. Bytes are copied one at a time, so UTF-8 sequences
// pass through unchanged. Example: a<b&"c" becomes a&lt;b&amp;&quot;c&quot;.
std::string htmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string indexPage(const std::vector<std::string>& accounts)
{
    std::string list;
    for (const std::string& account : accounts) {
        // The link goes through encodeURIComponent-like handling in the
        // browser; the name itself is only ever shown escaped.
        list += "<li><a class=\"chat\" data-account=\"" + htmlEscape(account) + "\" href=\"#\">" + htmlEscape(account)
            + "</a></li>\n";
    }
    // With no accounts, one placeholder item still goes in, so the list never renders empty.
    if (list.empty())
        list = "<li>(no account has been used yet)</li>\n";
    // The form and the links both go through open(), which builds "/chat/" plus the
    // percent-encoded name. That makes it the single place that decides the chat path format.
    return std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>Relay simulator</title>") + kStyle
        + R"(</head><body>
<h1>Relay simulator</h1>
<p>Open the customer page of an account and type as the customer.</p>
<form id="open"><input id="account" value="test"> <button>Open customer page</button></form>
<h2>Accounts seen</h2><ul>
)" + list
        + R"(</ul>
<p><a href="/about">About</a></p>
<script>
function open(name) { location.href = '/chat/' + encodeURIComponent(name); }
document.getElementById('open').onsubmit = e => { e.preventDefault(); open(document.getElementById('account').value); };
for (const a of document.querySelectorAll('a.chat')) a.onclick = e => { e.preventDefault(); open(a.dataset.account); };
</script>
</body></html>
)";
}

std::string customerPage(const std::string& account)
{
    // In the script, base drops trailing slashes so "/chat/abc/" and "/chat/abc" both reach
    // "/chat/abc/say". shown starts at -1 so the first poll always draws, even an empty
    // conversation; after that, the log is redrawn only when the line count differs. Text goes in
    // through textContent and text nodes, so it is never parsed as HTML. Fetch errors are
    // swallowed and the interval retries, and an empty box is never posted.
    return std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>Customer chat: ")
        + htmlEscape(account) + "</title>" + kStyle + "</head><body>\n<h1>Chat with support (" + htmlEscape(account)
        + R"()</h1>
<div id="log"></div>
<form id="say"><input id="text" size="50" autofocus placeholder="Type as the customer"> <button>Send</button></form>
<p><a href="/">All accounts</a></p>
<script>
const base = location.pathname.replace(/\/+$/, '');
const log = document.getElementById('log');
let shown = -1;
async function refresh() {
  try {
    const lines = await (await fetch(base + '/conversation')).json();
    if (lines.length === shown) return;
    shown = lines.length;
    log.textContent = '';
    for (const line of lines) {
      const div = document.createElement('div');
      div.className = line.customer ? 'customer' : 'operator';
      const who = document.createElement('span');
      who.className = 'who';
      who.textContent = line.customer ? 'You:' : 'Support:';
      div.append(who, document.createTextNode(line.text));
      log.append(div);
    }
    log.scrollTop = log.scrollHeight;
  } catch (e) { /* the simulator is restarting; try again */ }
}
document.getElementById('say').onsubmit = async e => {
  e.preventDefault();
  const box = document.getElementById('text');
  if (!box.value) return;
  await fetch(base + '/say', { method: 'POST', body: box.value, headers: { 'Content-Type': 'text/plain; charset=utf-8' } });
  box.value = '';
  refresh();
};
refresh();
setInterval(refresh, 1000);
</script>
</body></html>
)";
}

std::string aboutPage()
{
    // Takes no input, so nothing on it needs escaping.
    return std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>About</title>") + kStyle +
        R"(</head><body>
<h1>Liaison</h1>
<p>A desktop assistant for customer-service operators: it watches the chat relay,
translates the customer's message into Chinese and the operator's Chinese reply into the customer's language.</p>
<p>This page is served by the local relay simulator. Its demo translator knows a few phrases in English,
Spanish, French, Russian, Japanese, Korean and Arabic, such as "Where is my order?", "¿Dónde está mi pedido?"
or "أين طلبي؟", and their Chinese.</p>
<p><a href="/">Relay simulator</a></p>
</body></html>
)";
}

} // namespace relaysim
