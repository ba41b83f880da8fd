// The boards page: the top rows of a board and period, a page more at a time, and a search by
// name that shows where a player stands. Everything comes from the API on this origin.
'use strict';

const state = { board: 'best', period: 'day', next: null, highlight: null };
const body = document.querySelector('#board tbody');
const status = document.getElementById('status');
const more = document.getElementById('more');
const found = document.getElementById('found');

async function api(path) {
  const res = await fetch(path, { headers: { Accept: 'application/json' } });
  const data = await res.json().catch(() => ({}));
  if (!res.ok) throw Object.assign(new Error(data.message || res.statusText), { code: data.error, status: res.status });
  return data;
}

function row(r) {
  const tr = document.createElement('tr');
  if (r.player_id === state.highlight) tr.className = 'me';
  for (const text of [String(r.rank), r.name, String(r.score)]) {
    const td = document.createElement('td');
    td.textContent = text;  // names are shown as text, never as markup
    tr.appendChild(td);
  }
  return tr;
}

function show(page, append) {
  if (!append) body.replaceChildren();
  for (const r of page.rows) body.appendChild(row(r));
  state.next = page.next;
  more.hidden = !page.next;
  const since = page.since ? ` since ${page.since}` : '';
  status.textContent = page.entries === 0 ? 'No runs yet: be the first.' : `${page.entries} players${since}`;
}

async function load(append) {
  const q = new URLSearchParams({ period: state.period, limit: '25' });
  if (append && state.next) q.set('after', state.next);
  try {
    show(await api(`/v1/boards/${state.board}?${q}`), append);
  } catch (e) {
    status.textContent = `The board cannot be read: ${e.message}`;
  }
}

async function around(player) {
  state.highlight = player;
  const q = new URLSearchParams({ period: state.period, limit: '11' });
  try {
    show(await api(`/v1/boards/${state.board}/around/${player}?${q}`), false);
  } catch (e) {
    if (e.code === 'not_ranked') { status.textContent = 'That player has no score in this period.'; body.replaceChildren(); }
    else status.textContent = `The board cannot be read: ${e.message}`;
  }
}

document.getElementById('periods').addEventListener('click', (ev) => {
  const b = ev.target.closest('button');
  if (!b) return;
  for (const other of document.querySelectorAll('#periods button')) other.setAttribute('aria-pressed', String(other === b));
  state.board = b.dataset.board;
  state.period = b.dataset.period;
  if (state.highlight) around(state.highlight); else load(false);
});

more.addEventListener('click', () => load(true));

document.getElementById('search').addEventListener('submit', async (ev) => {
  ev.preventDefault();
  const name = document.getElementById('name').value.trim();
  found.replaceChildren();
  if (!name) { state.highlight = null; load(false); return; }
  try {
    const { players } = await api(`/v1/players?${new URLSearchParams({ name, limit: '10' })}`);
    if (players.length === 0) { status.textContent = `No player's name begins with "${name}".`; return; }
    for (const p of players) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = '#';
      a.textContent = p.name;
      a.addEventListener('click', (e) => { e.preventDefault(); around(p.player_id); });
      li.appendChild(a);
      found.appendChild(li);
    }
    if (players.length === 1) around(players[0].player_id);
  } catch (e) {
    status.textContent = e.message;
  }
});

load(false);
