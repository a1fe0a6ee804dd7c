"""Pages of the local publisher site that try what browser games use beyond drawing: the
compatibility page (/compat) and the features page (/game/features.html).

Both report through the site's beacons (GET /__control/beacons), so a test reads from outside
what the page found inside its host.
"""

import html

COMPAT_PATH = "/compat"
FEATURES_PATH = "/game/features.html"
SOCKET_PATH = "/game/socket"

# The compatibility page's rows: (key, the row's label). The keys name the entries of the
# beacon "compat" (a JSON object of {"ok": bool, "detail": text} by key).
COMPAT_ROWS = [
    ("websocket", "WebSocket（连接游戏服务器）"),
    ("pointer-lock", "指针锁定 Pointer Lock"),
    ("clipboard", "剪贴板 Clipboard API"),
    ("local-storage", "本地存储 localStorage"),
    ("indexeddb", "IndexedDB"),
    ("notifications", "通知（本站，已允许）"),
    ("notifications-elsewhere", "通知（其他站点，未允许）"),
    ("geolocation", "定位请求（应拒绝）"),
    ("camera", "摄像头与麦克风（应拒绝）"),
    ("gamepad", "游戏手柄 Gamepad API"),
    ("fullscreen", "全屏 Fullscreen API"),
    ("web-audio", "Web Audio"),
    ("audio-wav", "<audio> WAV"),
    ("audio-ogg-vorbis", "<audio> Ogg Vorbis"),
    ("audio-opus", "<audio> Opus"),
    ("audio-mp3", "<audio> MP3"),
    ("audio-aac", "<audio> AAC"),
    ("webgl", "WebGL"),
    ("cookies", "Cookie"),
    ("visibility", "document.visibilityState"),
    ("input-method", "输入法（组合输入事件）"),
]

# Each check answers {ok, detail}; one that gives no answer within its time counts as failed
# with "no answer", which is what the page's host must never leave a game with.
COMPAT_SCRIPT = r"""
(function () {
  var params = new URLSearchParams(location.search);
  // The site under another origin, for the frame below: given, or the loopback's other name.
  var names = {'127.0.0.1': 'localhost', 'localhost': '127.0.0.1'};
  var other = params.get('other') || (names[location.hostname] &&
      location.protocol + '//' + names[location.hostname] + ':' + location.port);
  function within(ms, promise) {
    return Promise.race([promise, new Promise(function (done) {
      setTimeout(function () { done({ok: false, detail: 'no answer'}); }, ms);
    })]);
  }
  function result(ok, detail) { return {ok: !!ok, detail: String(detail)}; }

  var checks = {
    'websocket': function () {
      return new Promise(function (done) {
        var text = 'echo-' + Math.random().toString(36).slice(2);
        var socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') +
                                   location.host + '/game/socket');
        socket.onopen = function () { socket.send(text); };
        socket.onmessage = function (e) {
          done(result(e.data === text, e.data === text ? 'echo' : 'wrong echo: ' + e.data));
          socket.close(1000);
        };
        socket.onerror = function () { done(result(false, 'error')); };
      });
    },
    'pointer-lock': function () {
      var ok = typeof Element.prototype.requestPointerLock === 'function' &&
               'pointerLockElement' in document;
      return result(ok, ok ? 'available' : 'missing');
    },
    'clipboard': function () {
      var c = navigator.clipboard;
      var ok = !!c && typeof c.writeText === 'function' && typeof c.readText === 'function';
      return result(ok, ok ? 'writeText, readText' : 'missing');
    },
    'local-storage': function () {
      localStorage.setItem('qvcompat', '7');
      var ok = localStorage.getItem('qvcompat') === '7';
      localStorage.removeItem('qvcompat');
      return result(ok, ok ? 'read back' : 'lost');
    },
    'indexeddb': function () {
      return new Promise(function (done) {
        var open = indexedDB.open('qvcompat', 1);
        open.onupgradeneeded = function () { open.result.createObjectStore('s'); };
        open.onerror = function () { done(result(false, 'open failed')); };
        open.onsuccess = function () {
          var db = open.result, t = db.transaction('s', 'readwrite');
          t.objectStore('s').put('7', 'k');
          t.oncomplete = function () {
            var read = db.transaction('s').objectStore('s').get('k');
            read.onsuccess = function () {
              done(result(read.result === '7', 'read back ' + read.result));
            };
          };
          t.onerror = function () { done(result(false, 'write failed')); };
        };
      });
    },
    'notifications': function () {
      // What a game checks before it shows one: asking again needs a click of the player.
      if (typeof Notification !== 'function') return result(false, 'missing');
      return result(Notification.permission === 'granted', Notification.permission);
    },
    'notifications-elsewhere': function () {
      if (!other) return result(false, 'no other origin given');
      return new Promise(function (done) {
        window.addEventListener('message', function (e) {
          if (e.data && e.data.qvFramePermission !== undefined) {
            done(result(e.data.qvFramePermission !== 'granted', e.data.qvFramePermission));
          }
        });
        var frame = document.createElement('iframe');
        frame.src = other + '/compat?frame=1';
        frame.style.display = 'none';
        document.body.appendChild(frame);
      });
    },
    'geolocation': function () {
      if (!navigator.geolocation) return result(true, 'missing');
      return new Promise(function (done) {
        navigator.geolocation.getCurrentPosition(
          function () { done(result(false, 'granted')); },
          function (e) { done(result(e.code === e.PERMISSION_DENIED, 'error ' + e.code)); });
      });
    },
    'camera': function () {
      var m = navigator.mediaDevices;
      if (!m || typeof m.getUserMedia !== 'function') return result(true, 'missing');
      return m.getUserMedia({video: true, audio: true}).then(function (stream) {
        stream.getTracks().forEach(function (t) { t.stop(); });
        return result(false, 'granted');
      }, function (e) { return result(true, e.name); });
    },
    'gamepad': function () {
      if (typeof navigator.getGamepads !== 'function') return result(false, 'missing');
      var pads = Array.prototype.filter.call(navigator.getGamepads(), Boolean);
      return result(true, pads.length + ' connected');
    },
    'fullscreen': function () {
      var ok = typeof Element.prototype.requestFullscreen === 'function' ||
               typeof Element.prototype.webkitRequestFullscreen === 'function';
      var enabled = document.fullscreenEnabled || document.webkitFullscreenEnabled;
      return result(ok && enabled, ok ? (enabled ? 'enabled' : 'not enabled') : 'missing');
    },
    'web-audio': function () {
      var Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
      if (!Offline) return result(false, 'missing');
      var context = new Offline(1, 4410, 44100), tone = context.createOscillator();
      tone.frequency.value = 440;
      tone.connect(context.destination);
      tone.start();
      return context.startRendering().then(function (buffer) {
        var peak = 0, data = buffer.getChannelData(0);
        for (var i = 0; i < data.length; i++) peak = Math.max(peak, Math.abs(data[i]));
        return result(peak > 0.5, 'peak ' + peak.toFixed(2));
      });
    },
    'webgl': function () {
      var gl = document.createElement('canvas').getContext('webgl');
      if (!gl) return result(false, 'no context');
      var info = gl.getExtension('WEBGL_debug_renderer_info');
      return result(true, gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) +
                          ' · ' + gl.getParameter(gl.VERSION));
    },
    'cookies': function () {
      document.cookie = 'qvcompat=7; Path=/; SameSite=Lax';
      var ok = navigator.cookieEnabled && /(^|; )qvcompat=7/.test(document.cookie);
      document.cookie = 'qvcompat=; Path=/; Max-Age=0';
      return result(ok, ok ? 'read back' : 'lost');
    },
    'visibility': function () {
      return result(document.visibilityState === 'visible', document.visibilityState);
    },
    'input-method': function () {
      var field = document.getElementById('ime');
      var ok = typeof CompositionEvent === 'function' && 'isComposing' in KeyboardEvent.prototype;
      return result(ok && !!field, ok ? 'composition events' : 'missing');
    },
  };
  var formats = {
    'audio-wav': 'audio/wav; codecs="1"',
    'audio-ogg-vorbis': 'audio/ogg; codecs="vorbis"',
    'audio-opus': 'audio/ogg; codecs="opus"',
    'audio-mp3': 'audio/mpeg',
    'audio-aac': 'audio/mp4; codecs="mp4a.40.2"',
  };
  Object.keys(formats).forEach(function (key) {
    checks[key] = function () {
      var answer = document.createElement('audio').canPlayType(formats[key]);
      return result(answer !== '', answer || 'no');
    };
  });

  // Inside the frame of another origin: only the notification permission it finds.
  if (params.get('frame')) {
    parent.postMessage({qvFramePermission: typeof Notification === 'function'
                                           ? Notification.permission : 'missing'}, '*');
    return;
  }

  var keys = Array.prototype.map.call(document.querySelectorAll('tr[data-key]'),
                                      function (row) { return row.dataset.key; });
  Promise.all(keys.map(function (key) {
    var run;
    try {
      run = Promise.resolve(checks[key]());
    } catch (e) {
      run = Promise.resolve(result(false, 'error: ' + e));
    }
    return within(8000, run.catch(function (e) { return result(false, 'error: ' + e); }))
      .then(function (answer) {
        var row = document.querySelector('tr[data-key="' + key + '"]');
        row.className = answer.ok ? 'ok' : 'no';
        row.cells[1].textContent = answer.ok ? '✔ 正常' : '✘ 异常';
        row.cells[2].textContent = answer.detail;
        return [key, answer];
      });
  })).then(function (answers) {
    var summary = {};
    answers.forEach(function (pair) { summary[pair[0]] = pair[1]; });
    document.getElementById('state').textContent = '检测完成';
    fetch('/beacon?event=compat&value=' + encodeURIComponent(JSON.stringify(summary)),
          {cache: 'no-store'}).catch(function () {});
  });
})();
"""

COMPAT_STYLE = """
html,body{margin:0;padding:0;background:#120d0a;color:#fff3cd;
  font:14px "Noto Sans CJK SC","Noto Sans SC",sans-serif}
main{padding:10px 24px}
h1{margin:0 0 4px;color:#cbae5b;font-size:20px}
p{margin:0 0 10px;color:#b39c6a}
table{border-collapse:collapse;min-width:760px}
th,td{padding:1px 12px;border-bottom:1px solid #3a2e22;text-align:left}
th{color:#cbae5b}
tr.ok td:nth-child(2){color:#7fd87f}
tr.no td:nth-child(2){color:#ff7b6b}
td:nth-child(3){color:#d9c9a3;max-width:560px;overflow:hidden;text-overflow:ellipsis;
  white-space:nowrap}
input{margin-top:8px;width:300px;background:#2b2119;color:#fff3cd;border:1px solid #6b5731}
"""


def compat_page():
    rows = "".join(f'<tr data-key="{key}"><td>{html.escape(label)}</td><td>…</td><td></td></tr>'
                   for key, label in COMPAT_ROWS)
    return f"""<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>兼容性检测</title><style>{COMPAT_STYLE}</style></head>
<body><main>
<h1>兼容性检测</h1>
<p id="state">正在检测游戏用到的浏览器功能……</p>
<table><thead><tr><th>功能</th><th>结果</th><th>详情</th></tr></thead>
<tbody>{rows}</tbody></table>
<input id="ime" type="text" placeholder="在此用输入法输入中文">
</main>
<script>{COMPAT_SCRIPT}</script>
</body>
</html>
"""


# The features page: what a game does with the player's input and the desktop. Its beacons:
#   pointer-lock   "locked" or "released", on each pointerlockchange
#   pointer-moved  "DX,DY", the movement summed while locked, a moment after the last move
#   copied         the text put on the clipboard by a click on the copy button
#   pasted         the paste field's text after each paste or input
#   notification   the notification permission the page finds, then "shown" once the
#                  notification's show event came (with ?notify=1)
#   other-notification  with ?other=http://HOST:PORT, a link leads to a page of that other
#                  origin (/game/ask.html) whose button asks for notifications; the answer
FEATURES_SCRIPT = r"""
(function () {
  function report(event, value) {
    fetch('/beacon?event=' + event + '&value=' + encodeURIComponent(value),
          {cache: 'no-store'}).catch(function () {});
  }
  var pad = document.getElementById('pad');
  var moved = {x: 0, y: 0}, quiet = 0;
  pad.addEventListener('click', function () { pad.requestPointerLock(); });
  document.addEventListener('pointerlockchange', function () {
    report('pointer-lock', document.pointerLockElement === pad ? 'locked' : 'released');
  });
  document.addEventListener('mousemove', function (e) {
    if (document.pointerLockElement !== pad) return;
    moved.x += e.movementX;
    moved.y += e.movementY;
    clearTimeout(quiet);
    quiet = setTimeout(function () { report('pointer-moved', moved.x + ',' + moved.y); }, 300);
  });

  var copy = document.getElementById('copy');
  copy.addEventListener('click', function () {
    var text = copy.dataset.text;
    navigator.clipboard.writeText(text).then(function () { report('copied', text); },
                                             function (e) { report('copied', 'error ' + e); });
  });
  var paste = document.getElementById('paste');
  paste.addEventListener('input', function () { report('pasted', paste.value); });

  var params = new URLSearchParams(location.search);
  if (params.get('notify')) {
    report('notification', Notification.permission);
    if (Notification.permission === 'granted') {
      var note = new Notification('Orvenna 活动提醒', {body: '青龙一区 双倍经验已开始'});
      note.onshow = function () { report('notification', 'shown'); };
      note.onerror = function () { report('notification', 'error'); };
    }
  }
  var other = params.get('other');
  if (other) {
    var link = document.createElement('a');
    link.id = 'other';
    link.href = other + '/game/ask.html';
    link.textContent = '其他站点';
    document.body.appendChild(link);
  }
})();
"""

ASK_PATH = "/game/ask.html"

# A page of another site that the features page links to: a click asks for notifications.
ASK_PAGE = """<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>通知</title>
<style>html,body{margin:0;height:100%}button{width:100%;height:100%;background:#6b5731;
color:#fff3cd;border:0;font:16px sans-serif}</style></head>
<body><button id="ask">接收通知</button>
<script>
document.getElementById('ask').addEventListener('click', function () {
  Notification.requestPermission().then(function (answer) {
    fetch('/beacon?event=other-notification&value=' + answer, {cache: 'no-store'});
  });
});
</script></body></html>
"""


def features_page():
    return f"""<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>功能测试</title>
<style>html,body{{margin:0;padding:0;background:#120d0a;color:#fff3cd;font:14px sans-serif}}
#pad{{position:absolute;left:0;top:0;width:600px;height:400px;background:#2b2119}}
#copy{{position:absolute;left:620px;top:20px;width:160px;height:40px}}
#paste{{position:absolute;left:620px;top:80px;width:300px;height:30px}}
#other{{position:absolute;left:620px;top:140px;width:300px;height:100px;display:block;
background:#6b5731;color:#fff3cd}}</style></head>
<body>
<div id="pad">点击锁定鼠标，按 Esc 释放</div>
<button id="copy" data-text="{html.escape("邀请码 QV-2718")}">复制邀请码</button>
<input id="paste" type="text" placeholder="粘贴到这里">
<script>{FEATURES_SCRIPT}</script>
</body>
</html>
"""

