// A small file system over the page's local storage, mounted at the per-user data folder.
// Every write goes to storage at once and every open and stat reads it afresh, so all tabs
// of the page see the same files. One storage entry per path: "d<stamp>,<ms>" for a folder,
// "f<stamp>,<ms>:<bytes as char codes 0-255>" for a file. The stamp is new on every change
// and serves as the inode number, so a file changed by another tab never looks unchanged.
mergeInto(LibraryManager.library, {
  $LSFS__deps: ['$FS'],
  $LSFS: {
    DIR_MODE: {{{ cDefine('S_IFDIR') }}} | 511,
    FILE_MODE: {{{ cDefine('S_IFREG') }}} | 438,

    mount: function (mount) {
      var root = LSFS.createNode(null, '/', LSFS.DIR_MODE);
      root.lsfs_prefix = mount.opts.prefix;
      return root;
    },
    fail: function (code) { throw new FS.ErrnoError(code); },
    storage: function () { return window.localStorage; },
    rel: function (node) {
      var parts = [];
      while (node.parent !== node) {
        parts.unshift(node.name);
        node = node.parent;
      }
      return parts.join('/');
    },
    prefix: function (node) { return node.mount.root.lsfs_prefix; },
    key: function (node) { return LSFS.prefix(node) + LSFS.rel(node); },
    childKey: function (parent, name) {
      var rel = LSFS.rel(parent);
      return LSFS.prefix(parent) + (rel ? rel + '/' : '') + name;
    },
    stamp: function () { return 1 + Math.floor(Math.random() * 0x7ffffffe); },
    // {dir, stamp, mtime, data offset} of a stored entry; null when there is none.
    parse: function (value) {
      if (value === null || value === undefined) return null;
      var dir = value.charAt(0) === 'd';
      var comma = value.indexOf(',');
      var end = dir ? value.length : value.indexOf(':');
      if (comma < 0 || end < 0) return null;
      return { dir: dir, stamp: parseInt(value.substring(1, comma), 10) || 1,
               mtime: parseInt(value.substring(comma + 1, end), 10) || 0, offset: dir ? end : end + 1 };
    },
    read: function (key) {
      var value = LSFS.storage().getItem(key);
      var meta = LSFS.parse(value);
      if (meta) meta.value = value;
      return meta;
    },
    put: function (key, value) {
      try {
        LSFS.storage().setItem(key, value);
      } catch (e) {
        LSFS.fail({{{ cDefine('ENOSPC') }}});
      }
    },
    encode: function (bytes, length) {
      var parts = [];
      for (var i = 0; i < length; i += 0x2000)
        parts.push(String.fromCharCode.apply(null, bytes.subarray(i, Math.min(length, i + 0x2000))));
      return parts.join('');
    },
    writeFile: function (key, bytes, length) {
      var stamp = LSFS.stamp();
      LSFS.put(key, 'f' + stamp + ',' + Date.now() + ':' + LSFS.encode(bytes, length));
      return stamp;
    },
    // The node's bytes as storage holds them now (cached while the stamp is unchanged).
    load: function (node, meta) {
      if (node.lsfs_stamp === meta.stamp && node.lsfs_data) return;
      var n = meta.value.length - meta.offset;
      var data = new Uint8Array(Math.max(n, 16));
      for (var i = 0; i < n; i++) data[i] = meta.value.charCodeAt(meta.offset + i) & 255;
      node.lsfs_data = data;
      node.lsfs_size = n;
      node.lsfs_stamp = meta.stamp;
    },
    ensure: function (node) {
      if (node.lsfs_data) return;
      var meta = LSFS.read(LSFS.key(node));
      if (!meta) LSFS.vanished(node);
      LSFS.load(node, meta);
    },
    // Storage lost the entry (another tab removed it): forget the cached node too.
    vanished: function (node) {
      FS.hashRemoveNode(node);
      LSFS.fail({{{ cDefine('ENOENT') }}});
    },
    childNames: function (node) { return LSFS.namesUnder(LSFS.key(node), !LSFS.rel(node)); },
    namesUnder: function (base, isRoot) {
      if (!isRoot) base += '/';
      var names = {};
      var store = LSFS.storage();
      for (var i = 0; i < store.length; i++) {
        var k = store.key(i);
        if (k === null || k.lastIndexOf(base, 0) !== 0 || k.length === base.length) continue;
        var rest = k.substring(base.length);
        var slash = rest.indexOf('/');
        names[slash < 0 ? rest : rest.substring(0, slash)] = true;
      }
      return Object.keys(names);
    },
    createNode: function (parent, name, mode) {
      var node = FS.createNode(parent, name, mode, 0);
      node.node_ops = LSFS.node_ops;
      node.stream_ops = FS.isDir(mode) ? LSFS.dir_stream_ops : LSFS.stream_ops;
      return node;
    },

    node_ops: {
      getattr: function (node) {
        var meta = null;
        var isRoot = node.parent === node;
        if (!isRoot) {
          meta = LSFS.read(LSFS.key(node));
          if (!meta || meta.dir !== FS.isDir(node.mode)) LSFS.vanished(node);
        }
        var size = 4096;
        if (meta && !meta.dir) size = meta.value.length - meta.offset;
        var when = new Date(meta ? meta.mtime : 0);
        return {
          dev: 7, ino: meta ? meta.stamp : node.id, mode: node.mode, nlink: 1, uid: 0, gid: 0, rdev: 0,
          size: size, atime: when, mtime: when, ctime: when, blksize: 4096, blocks: Math.ceil(size / 4096)
        };
      },
      setattr: function (node, attr) {
        if (FS.isDir(node.mode)) return;
        var key = LSFS.key(node);
        var meta = LSFS.read(key);
        if (meta) {
          LSFS.load(node, meta);
        } else {
          // Removed by another tab meanwhile: what is written now makes it again.
          node.lsfs_data = new Uint8Array(16);
          node.lsfs_size = 0;
        }
        var size = attr.size !== undefined ? attr.size : node.lsfs_size;
        if (size > node.lsfs_data.length) {
          var grown = new Uint8Array(size);
          grown.set(node.lsfs_data.subarray(0, node.lsfs_size));
          node.lsfs_data = grown;
        } else if (size > node.lsfs_size) {
          node.lsfs_data.fill(0, node.lsfs_size, size);
        }
        node.lsfs_size = size;
        node.lsfs_stamp = null;
        node.lsfs_stamp = LSFS.writeFile(key, node.lsfs_data, size);
      },
      lookup: function (parent, name) {
        var meta = LSFS.read(LSFS.childKey(parent, name));
        if (!meta) LSFS.fail({{{ cDefine('ENOENT') }}});
        return LSFS.createNode(parent, name, meta.dir ? LSFS.DIR_MODE : LSFS.FILE_MODE);
      },
      mknod: function (parent, name, mode, dev) {
        var key = LSFS.childKey(parent, name);
        if (FS.isDir(mode)) {
          LSFS.put(key, 'd' + LSFS.stamp() + ',' + Date.now());
          return LSFS.createNode(parent, name, LSFS.DIR_MODE);
        }
        if (!FS.isFile(mode)) LSFS.fail({{{ cDefine('EPERM') }}});
        LSFS.writeFile(key, new Uint8Array(0), 0);
        return LSFS.createNode(parent, name, LSFS.FILE_MODE);
      },
      rename: function (oldNode, newDir, newName) {
        var oldKey = LSFS.key(oldNode);
        var newKey = LSFS.childKey(newDir, newName);
        var meta = LSFS.read(oldKey);
        if (!meta) LSFS.fail({{{ cDefine('ENOENT') }}});
        var target = LSFS.read(newKey);
        if (target && target.dir !== meta.dir) LSFS.fail(meta.dir ? {{{ cDefine('ENOTDIR') }}} : {{{ cDefine('EISDIR') }}});
        var store = LSFS.storage();
        if (meta.dir) {
          if (target && LSFS.namesUnder(newKey, false).length) LSFS.fail({{{ cDefine('ENOTEMPTY') }}});
          var moves = [];
          for (var i = 0; i < store.length; i++) {
            var k = store.key(i);
            if (k !== null && k.lastIndexOf(oldKey + '/', 0) === 0) moves.push(k);
          }
          LSFS.put(newKey, 'd' + LSFS.stamp() + ',' + Date.now());
          moves.forEach(function (k) {
            LSFS.put(newKey + k.substring(oldKey.length), store.getItem(k));
            store.removeItem(k);
          });
        } else {
          // A new stamp: the file in its new place is a change for everyone who had the old one.
          LSFS.put(newKey, 'f' + LSFS.stamp() + ',' + Date.now() + ':' + meta.value.substring(meta.offset));
        }
        store.removeItem(oldKey);
        try {
          var stale = FS.lookupNode(newDir, newName);
          if (stale && stale !== oldNode) FS.hashRemoveNode(stale);
        } catch (e) {}
        oldNode.name = newName;
        oldNode.parent = newDir;
        oldNode.lsfs_stamp = null;
      },
      unlink: function (parent, name) {
        LSFS.storage().removeItem(LSFS.childKey(parent, name));
      },
      rmdir: function (parent, name) {
        var node = FS.lookupNode(parent, name);
        if (LSFS.childNames(node).length) LSFS.fail({{{ cDefine('ENOTEMPTY') }}});
        LSFS.storage().removeItem(LSFS.childKey(parent, name));
      },
      readdir: function (node) {
        return ['.', '..'].concat(LSFS.childNames(node));
      },
      symlink: function () { LSFS.fail({{{ cDefine('EPERM') }}}); }
    },

    dir_stream_ops: {
      llseek: function (stream, offset, whence) {
        return offset;
      }
    },

    stream_ops: {
      open: function (stream) {
        var node = stream.node;
        var key = LSFS.key(node);
        var meta = LSFS.read(key);
        if (!meta) {
          if (!(stream.flags & {{{ cDefine('O_CREAT') }}})) LSFS.vanished(node);
          LSFS.writeFile(key, new Uint8Array(0), 0);
          meta = LSFS.read(key);
        }
        LSFS.load(node, meta);
      },
      read: function (stream, buffer, offset, length, position) {
        var node = stream.node;
        LSFS.ensure(node);
        if (position >= node.lsfs_size) return 0;
        var n = Math.min(node.lsfs_size - position, length);
        buffer.set(node.lsfs_data.subarray(position, position + n), offset);
        return n;
      },
      write: function (stream, buffer, offset, length, position) {
        var node = stream.node;
        LSFS.ensure(node);
        var end = position + length;
        if (end > node.lsfs_data.length) {
          var grown = new Uint8Array(Math.max(end, node.lsfs_data.length * 2));
          grown.set(node.lsfs_data.subarray(0, node.lsfs_size));
          node.lsfs_data = grown;
        }
        if (position > node.lsfs_size) node.lsfs_data.fill(0, node.lsfs_size, position);
        node.lsfs_data.set(buffer.subarray(offset, offset + length), position);
        var size = Math.max(node.lsfs_size, end);
        node.lsfs_stamp = null;
        try {
          node.lsfs_stamp = LSFS.writeFile(LSFS.key(node), node.lsfs_data, size);
        } catch (e) {
          node.lsfs_data = null;  // storage still holds the old bytes: read them again next time
          throw e;
        }
        node.lsfs_size = size;
        return length;
      },
      llseek: function (stream, offset, whence) {
        var position = offset;
        if (whence === {{{ cDefine('SEEK_CUR') }}}) position += stream.position;
        else if (whence === {{{ cDefine('SEEK_END') }}}) position += stream.node.lsfs_size;
        if (position < 0) LSFS.fail({{{ cDefine('EINVAL') }}});
        return position;
      }
    }
  },

  // Mounts the storage file system at `dir` (made first); false when the page refuses storage.
  tw_web_mount_storage__deps: ['$LSFS', '$FS'],
  tw_web_mount_storage: function (dirPtr, prefixPtr) {
    var dir = UTF8ToString(dirPtr);
    var prefix = UTF8ToString(prefixPtr);
    try {
      var probe = prefix + '.probe';
      window.localStorage.setItem(probe, '1');
      window.localStorage.removeItem(probe);
    } catch (e) {
      return 0;
    }
    try {
      FS.mkdirTree(dir);
      FS.mount(LSFS, { prefix: prefix }, dir);
    } catch (e) {
      console.warn('Could not mount the page storage: ' + e);
      return 0;
    }
    return 1;
  }
});
