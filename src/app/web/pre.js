// The page's side of the game in the browser, run before the program starts.
//
// The data directory (the stored settings, the log) is /data, kept in the browser's IndexedDB: it is read
// back before the program starts, and after every frame in which a file of it changed the program asks
// for it to be written out again (Module.twKeepStored), one write at a time, so each commit of the store
// outlives a reload or a closed tab.
// More of the program's flags may follow in the address, one per arg: index.html?arg=--show-fps
Module['arguments'] = ['--data-dir', '/data', '--content-dir', '/content'].concat(
  new URLSearchParams(location.search).getAll('arg'));
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('tarnwick-data');
  FS.syncfs(true, function (error) {
    if (error) {
      console.warn('tarnwick: the stored game could not be read from the browser: ' + error);
    }
    removeRunDependency('tarnwick-data');
  });
});

(function () {
  var writing = false;
  var again = false;
  // Copies asked for, and the number asked for when the newest finished copy began: that copy holds every
  // change asked for up to it.
  var asked = 0;
  var storedThrough = 0;
  Module['twKeepStored'] = function () {
    asked += 1;
    if (writing) {
      again = true;
      return;
    }
    writing = true;
    var covers = asked;
    FS.syncfs(false, function (error) {
      writing = false;
      if (error) {
        console.warn('tarnwick: the game could not be stored in the browser: ' + error);
      } else {
        storedThrough = covers;
      }
      if (again) {
        again = false;
        Module['twKeepStored']();
      }
    });
  };
  // How many copies have been asked for so far, and whether the first n of them are in IndexedDB (while
  // the game keeps storing, a moment with no copy running may not come soon).
  Module['twAskedWrites'] = function () {
    return asked;
  };
  Module['twStoredThrough'] = function (n) {
    return storedThrough >= n;
  };

})();
