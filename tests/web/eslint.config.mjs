// The linter of the browser edition's JavaScript (the page's modules, the worker, the worklet,
// the service worker), of these tests and of the benchmarks that drive a browser;
// scripts/check_format.sh runs it from the repository's top (its paths are from there) in the
// format stage.
import js from '@eslint/js';
import globals from 'globals';

const rules = {
  ...js.configs.recommended.rules,
  'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
  'no-empty': ['error', { allowEmptyCatch: true }],
  eqeqeq: 'error',
  'no-var': 'error',
  'prefer-const': 'error',
};

export default [
  { ignores: ['tests/web/node_modules/**'] },
  {
    // The page: ES modules, nothing global but the browser's.
    files: ['web/*.js'],
    ignores: ['web/bridge.js', 'web/worklet.js', 'web/service_worker.js', 'web/library_tonalvia.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
    rules,
  },
  {
    files: ['web/bridge.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.worker } },
    rules,
  },
  {
    files: ['web/service_worker.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
    rules,
  },
  {
    files: ['web/worklet.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { AudioWorkletProcessor: 'readonly', registerProcessor: 'readonly', sampleRate: 'readonly' },
    },
    rules,
  },
  {
    // emcc's library file: its own dialect (mergeInto, LibraryManager, the runtime's names).
    files: ['web/library_tonalvia.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { mergeInto: 'readonly', LibraryManager: 'readonly', Module: 'readonly', Asyncify: 'readonly', HEAPF64: 'readonly', HEAPF32: 'readonly', HEAPU8: 'readonly', UTF8ToString: 'readonly' },
    },
    rules: { ...rules, 'no-var': 'off' },
  },
  {
    files: ['tests/web/*.mjs', 'tests/web/engines/*.mjs', 'bench/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
    rules,
  },
];
