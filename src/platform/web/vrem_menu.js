// The popup menu of the game in the browser: an HTML menu over the canvas,
// worked by either mouse button and by the keyboard; run before the program
// starts (emcc --pre-js, after vrem_page.js). While it is open the program
// runs no frame; it learns what was chosen through PlatWebMenuClosed.
Module.vrem.menu = (function (vrem) {
  var doc = typeof document !== 'undefined' ? document : null;
  var element = vrem.element, gameElement = vrem.gameElement, call = vrem.call;
  var menus = {};
  var open = null; // { menu, window, root, overlay, levels }


  var api = {
    create: function (menu) {
      menus[menu] = { entries: [], building: [] };
      menus[menu].building.push(menus[menu].entries);
    },
    openSubmenu: function (menu, text) {
      var m = menus[menu];
      if (!m) return;
      var sub = { kind: 'submenu', text: text, entries: [] };
      m.building[m.building.length - 1].push(sub);
      m.building.push(sub.entries);
    },
    closeSubmenu: function (menu) {
      var m = menus[menu];
      if (m && m.building.length > 1) m.building.pop();
    },
    addItem: function (menu, command, text) {
      var m = menus[menu];
      if (!m) return;
      var tab = text.indexOf('\t');
      m.building[m.building.length - 1].push({
        kind: 'item', command: command,
        text: tab < 0 ? text : text.slice(0, tab), hint: tab < 0 ? '' : text.slice(tab + 1)
      });
    },
    addSeparator: function (menu) {
      var m = menus[menu];
      if (m) m.building[m.building.length - 1].push({ kind: 'separator' });
    },
    // Shows the menu at (x, y) over the canvas; false when there is nothing
    // to show.
    show: function (menu, window, x, y) {
      var m = menus[menu];
      var game = gameElement();
      if (!m || !m.entries.length || !game || open) return false;
      var overlay = element('div', 'vrem-menu-overlay');
      overlay.addEventListener('mousedown', function (e) {
        if (e.target === overlay) close(-1);
      });
      overlay.addEventListener('contextmenu', function (e) { e.preventDefault(); });
      game.appendChild(overlay);
      open = { menu: menu, window: window, overlay: overlay, levels: [] };
      // The overlay covers the whole page, so that a press anywhere else
      // dismisses the menu; the menu itself is placed from the canvas.
      var box = game.getBoundingClientRect();
      openLevel(m.entries, box.left + x, box.top + y);
      doc.addEventListener('keydown', onMenuKey, true);
      return true;
    },
    removeAll: function () {
      if (open) close(-2);
      menus = {};
    },
    // For tests and players alike: whether a menu is open.
    isOpen: function () { return open !== null; }
  };

  // Opens one level of the open menu at (x, y) in the page's visible area.
  function openLevel(entries, x, y) {
    var depth = open.levels.length;
    var list = element('div', 'vrem-menu');
    list.setAttribute('role', 'menu');
    list.style.left = x + 'px';
    list.style.top = y + 'px';
    var level = { list: list, entries: entries, rows: [], hover: -1 };
    entries.forEach(function (entry, i) {
      var row;
      if (entry.kind === 'separator') {
        row = element('div', 'vrem-menu-separator');
      } else {
        row = element('div', 'vrem-menu-item');
        row.setAttribute('role', 'menuitem');
        row.appendChild(element('span', 'vrem-menu-text', entry.text));
        row.appendChild(element('span', 'vrem-menu-hint',
          entry.kind === 'submenu' ? '\u25B8' : entry.hint));
        row.addEventListener('mouseenter', function () { hover(depth, i, true); });
        // Either button works an item, as in the system's own menus.
        row.addEventListener('mouseup', function (e) {
          if (entry.kind === 'item') { e.preventDefault(); close(entry.command); }
        });
        row.addEventListener('mousedown', function (e) {
          e.preventDefault();
          if (entry.kind === 'submenu') hover(depth, i, true);
        });
      }
      level.rows.push(row);
      list.appendChild(row);
    });
    open.overlay.appendChild(list);
    open.levels.push(level);
    return level;
  }

  function closeLevelsAfter(depth) {
    while (open.levels.length > depth + 1) {
      var level = open.levels.pop();
      level.list.remove();
    }
  }

  // Highlights entry i of level `depth`; opens its submenu when asked.
  function hover(depth, i, openSub) {
    if (!open || depth >= open.levels.length) return;
    var level = open.levels[depth];
    if (i >= 0 && level.entries[i].kind === 'separator') i = -1;
    if (level.hover >= 0) level.rows[level.hover].classList.remove('vrem-menu-hover');
    level.hover = i;
    if (i >= 0) level.rows[i].classList.add('vrem-menu-hover');
    var childOpen = open.levels.length > depth + 1 && open.levels[depth + 1].parentIndex === i;
    if (childOpen) return;
    closeLevelsAfter(depth);
    if (openSub && i >= 0 && level.entries[i].kind === 'submenu') {
      var row = level.rows[i];
      var child = openLevel(level.entries[i].entries,
        level.list.offsetLeft + level.list.offsetWidth - 3, level.list.offsetTop + row.offsetTop);
      child.parentIndex = i;
    }
  }

  function step(level, from, dir) {
    var n = level.entries.length;
    for (var tries = 0, i = from; tries < n; tries++) {
      i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
      if (level.entries[i].kind !== 'separator') return i;
    }
    return -1;
  }

  // Arrows move and open or close submenus, Enter or Space chooses, Escape
  // closes one level.
  function onMenuKey(e) {
    if (!open) return;
    e.preventDefault();
    e.stopPropagation();
    var depth = open.levels.length - 1;
    var level = open.levels[depth];
    var entry = level.hover >= 0 ? level.entries[level.hover] : null;
    switch (e.key) {
      case 'ArrowDown': hover(depth, step(level, level.hover, 1), false); break;
      case 'ArrowUp': hover(depth, step(level, level.hover, -1), false); break;
      case 'ArrowRight':
      case 'Enter':
      case ' ':
        if (entry && entry.kind === 'submenu') {
          hover(depth, level.hover, true);
          hover(depth + 1, step(open.levels[depth + 1], -1, 1), false);
        } else if (entry && entry.kind === 'item' && e.key !== 'ArrowRight') {
          close(entry.command);
        }
        break;
      case 'ArrowLeft': if (depth > 0) closeLevelsAfter(depth - 1); break;
      case 'Escape': if (depth > 0) closeLevelsAfter(depth - 1); else close(-1); break;
      case 'Alt': close(-1); break;
    }
  }

  // Closes the open menu; the program gets `command` (-1: none chosen, -2:
  // the program itself closed it).
  function close(command) {
    if (!open) return;
    var window = open.window;
    doc.removeEventListener('keydown', onMenuKey, true);
    open.overlay.remove();
    open = null;
    if (command !== -2) call('_PlatWebMenuClosed', window, command);
  }

  return api;
})(Module.vrem);
