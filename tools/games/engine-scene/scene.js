// A small scene of ours on the engine: its WebGL renderer (asked for explicitly), its Web Audio
// sound and its own full screen. A ball bounces on its own; the square follows the arrow keys
// while they are held and walks to where the pointer presses; Space or a press plays a tone;
// F or the button at the top right toggles full screen.
//
// It tells the site what it does through the beacon (GET /beacon?event=NAME&value=V, read
// back at /__control/beacons), so that tests and a curious tester can see it from outside:
//   scene-renderer  "type=WebGL;version=...;renderer=...;unmasked=..." once, at the start
//   scene-fps       the engine's steps per second over the last two seconds, every two seconds
//   scene-ball      "x,y" of the bouncing ball, with each scene-fps
//   scene-player    "x,y" of the square, in the scene's own 960 x 540 units, when it has moved
//   scene-tone      the audio context's state when a tone starts
//   scene-fullscreen "enter" or "leave", as the engine reports it
(function () {
  'use strict';

  var WIDTH = 960;
  var HEIGHT = 540;
  var PLAYER_SPEED = 320;  // units per second, keys and pointer alike

  function report(event, value) {
    fetch('/beacon?event=' + event + '&value=' + encodeURIComponent(value), {cache: 'no-store'})
      .catch(function () {});
  }

  function describeRenderer(game) {
    var renderer = game.renderer;
    if (renderer.type !== Phaser.WEBGL) {
      return 'type=Canvas';
    }
    var gl = renderer.gl;
    var debug = gl.getExtension('WEBGL_debug_renderer_info');
    return ['type=WebGL', 'version=' + gl.getParameter(gl.VERSION),
            'renderer=' + gl.getParameter(gl.RENDERER),
            'unmasked=' + (debug ? gl.getParameter(debug.UNMASKED_RENDERER_WEBGL) : '')]
      .join(';');
  }

  // A short sine tone made in the engine's own audio context and handed to its sound manager
  // as a decoded clip, so it plays through the engine's Web Audio path like any loaded sound.
  function makeTone(scene) {
    var context = scene.sound.context;
    var seconds = 0.4;
    var buffer = context.createBuffer(1, Math.round(context.sampleRate * seconds),
                                      context.sampleRate);
    var samples = buffer.getChannelData(0);
    for (var i = 0; i < samples.length; i++) {
      var fade = Math.min(1, i / 400, (samples.length - i) / 400);
      samples[i] = 0.5 * fade * Math.sin(2 * Math.PI * 440 * i / context.sampleRate);
    }
    scene.cache.audio.add('tone', buffer);
  }

  class Play extends Phaser.Scene {
    constructor() {
      super('play');
    }

    create() {
      var paint = this.make.graphics({x: 0, y: 0}, false);
      paint.fillStyle(0xcbae5b).fillCircle(18, 18, 18).generateTexture('ball', 36, 36);
      paint.clear().fillStyle(0x5bc0de).fillRect(0, 0, 48, 48).generateTexture('player', 48, 48);
      paint.destroy();

      this.ball = this.add.image(120, 90, 'ball');
      this.ballVelocity = new Phaser.Math.Vector2(260, 190);
      this.player = this.add.image(WIDTH / 2, HEIGHT / 2, 'player');
      this.target = null;
      this.reported = '';
      this.add.text(16, 12, '方向键移动 · 空格或点击发声 · F 全屏',
                    {fontFamily: 'sans-serif', fontSize: '22px', color: '#fff3cd'});
      var button = this.add.text(WIDTH - 16, 12, '[ 全屏 ]',
                                 {fontFamily: 'sans-serif', fontSize: '22px', color: '#cbae5b'})
        .setOrigin(1, 0).setInteractive();

      this.keys = this.input.keyboard.createCursorKeys();
      makeTone(this);
      this.input.keyboard.on('keydown-SPACE', this.beep, this);
      this.input.keyboard.on('keydown-F', this.toggleFullscreen, this);
      button.on('pointerup', this.toggleFullscreen, this);
      this.input.on('pointerdown', function (pointer, over) {
        if (over.indexOf(button) < 0) {
          this.target = new Phaser.Math.Vector2(pointer.x, pointer.y);
          this.beep();
        }
      }, this);
      this.scale.on('enterfullscreen', function () { report('scene-fullscreen', 'enter'); });
      this.scale.on('leavefullscreen', function () { report('scene-fullscreen', 'leave'); });

      report('scene-renderer', describeRenderer(this.game));
      this.countSteps();
      this.time.addEvent({delay: 200, loop: true, callback: this.reportPlayer, callbackScope: this});
    }

    // Engine steps, counted from the game's own step event against the page's clock.
    countSteps() {
      var game = this.game, ball = this.ball, steps = 0, since = performance.now();
      game.events.on('step', function () { steps += 1; });
      setInterval(function () {
        var now = performance.now();
        report('scene-fps', (steps * 1000 / (now - since)).toFixed(1));
        report('scene-ball', Math.round(ball.x) + ',' + Math.round(ball.y));
        steps = 0;
        since = now;
      }, 2000);
    }

    beep() {
      this.sound.play('tone');
      report('scene-tone', this.sound.context.state);
    }

    toggleFullscreen() {
      this.scale.toggleFullscreen();
    }

    reportPlayer() {
      var place = Math.round(this.player.x) + ',' + Math.round(this.player.y);
      if (place !== this.reported) {
        this.reported = place;
        report('scene-player', place);
      }
    }

    update(time, delta) {
      var dt = Math.min(delta, 50) / 1000;
      this.bounceBall(dt);
      this.movePlayer(dt);
    }

    bounceBall(dt) {
      var ball = this.ball, v = this.ballVelocity, r = 18;
      ball.x += v.x * dt;
      ball.y += v.y * dt;
      if ((ball.x < r && v.x < 0) || (ball.x > WIDTH - r && v.x > 0)) v.x = -v.x;
      if ((ball.y < r && v.y < 0) || (ball.y > HEIGHT - r && v.y > 0)) v.y = -v.y;
    }

    movePlayer(dt) {
      var keys = this.keys, player = this.player, step = PLAYER_SPEED * dt;
      var dx = (keys.right.isDown ? 1 : 0) - (keys.left.isDown ? 1 : 0);
      var dy = (keys.down.isDown ? 1 : 0) - (keys.up.isDown ? 1 : 0);
      if (dx || dy) {
        this.target = null;
        player.x += dx * step;
        player.y += dy * step;
      } else if (this.target) {
        var away = new Phaser.Math.Vector2(this.target.x - player.x, this.target.y - player.y);
        if (away.length() <= step) {
          player.setPosition(this.target.x, this.target.y);
          this.target = null;
        } else {
          away.normalize().scale(step);
          player.x += away.x;
          player.y += away.y;
        }
      }
      player.x = Phaser.Math.Clamp(player.x, 24, WIDTH - 24);
      player.y = Phaser.Math.Clamp(player.y, 24, HEIGHT - 24);
    }
  }

  new Phaser.Game({
    type: Phaser.WEBGL,
    parent: 'scene',
    width: WIDTH,
    height: HEIGHT,
    backgroundColor: '#1f3a5c',
    scale: {mode: Phaser.Scale.FIT, autoCenter: Phaser.Scale.CENTER_BOTH,
            fullscreenTarget: 'scene'},
    audio: {disableWebAudio: false},
    banner: false,
    scene: Play,
  });
})();
